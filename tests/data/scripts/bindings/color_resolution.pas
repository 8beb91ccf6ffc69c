// Without a window system there is no screen: images are drawn off screen, in 32 bits.
begin
  Writeln(ColorResolution);
end.
