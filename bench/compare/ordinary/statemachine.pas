{ Counts words, numbers and marks in a text with a state machine that reads one character at a time. }
var S, I, K, State, Ch, Words, Numbers, Marks;
begin
  S := '';
  for I := 1 to 200 do
    S := S + 'alpha beta 42 gamma, 7 delta; 1999 omega. ';
  Words := 0;
  Numbers := 0;
  Marks := 0;
  for K := 1 to 150 do
  begin
    State := 0;
    for I := 1 to Length(S) do
    begin
      Ch := S[I];
      case State of
        0:
          if (Ch >= 'a') and (Ch <= 'z') then
          begin
            State := 1;
            Words := Words + 1;
          end
          else if (Ch >= '0') and (Ch <= '9') then
          begin
            State := 2;
            Numbers := Numbers + 1;
          end
          else if Ch <> ' ' then
            Marks := Marks + 1;
        1:
          if not ((Ch >= 'a') and (Ch <= 'z')) then
          begin
            State := 0;
            if Ch <> ' ' then Marks := Marks + 1;
          end;
        2:
          if not ((Ch >= '0') and (Ch <= '9')) then
          begin
            State := 0;
            if Ch <> ' ' then Marks := Marks + 1;
          end;
      end;
    end;
  end;
  Writeln(Words, ' ', Numbers, ' ', Marks);
end.
