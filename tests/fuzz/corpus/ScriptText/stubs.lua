pcall(print, 'x') error('e') dofile('a') X = loadfile('b') require('c')
local t = {} for i = 1, 100 do t[i] = string.rep('ab', i) end
