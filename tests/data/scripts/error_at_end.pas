{ The text ends where an expression should be: the message quotes the token found, the empty end. }
var X;
begin
  X := (1 +
