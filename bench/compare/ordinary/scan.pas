{ Scans a text character by character: classes of characters by S[I], a sum of codes by Ord(Copy(S, I, 1)). }
var Text, I, K, Letters, Digits, Blanks, Codes, C;
begin
  Text := '';
  for I := 1 to 100 do
    Text := Text + 'The 7 quick brown foxes jumped over 12 lazy dogs; ';
  Letters := 0;
  Digits := 0;
  Blanks := 0;
  Codes := 0;
  for K := 1 to 80 do
  begin
    for I := 1 to Length(Text) do
    begin
      C := Text[I];
      if ((C >= 'a') and (C <= 'z')) or ((C >= 'A') and (C <= 'Z')) then
        Letters := Letters + 1
      else if (C >= '0') and (C <= '9') then
        Digits := Digits + 1
      else if C = ' ' then
        Blanks := Blanks + 1;
    end;
    for I := 1 to Length(Text) do
      Codes := Codes + Ord(Copy(Text, I, 1));
  end;
  Writeln(Letters, ' ', Digits, ' ', Blanks, ' ', Codes);
end.
