Count = 3
Name = "Ashgrove"
Flag = true
Shared = { 1, 2, x = "y" }
Table = { a = Shared, b = Shared, nested = { deep = { 1.5 } } }
Table.self = Table
function Twice(v) return v * 2 end
Table.f = function(a, b) return a .. b end
