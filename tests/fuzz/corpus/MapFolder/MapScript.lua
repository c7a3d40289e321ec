seconds = 0
function Second() seconds = seconds + 1 end
Trigger.RequestTrigger(0x20005, nil, 'Second', 1)
