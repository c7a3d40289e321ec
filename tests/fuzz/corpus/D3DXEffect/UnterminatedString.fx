string Name = "open;
