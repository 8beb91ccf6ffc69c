program int64_hex_format;
uses SysUtils;

// IntToHex and Format's d, u and x follow the value's kind, not its value: an Int64 shows all its 64 bits,
// an Integer its 32, at the edges of both ranges.

procedure ShowInt64(S: string);
var
  X: Int64;
begin
  X := StrToInt64(S);
  Writeln(S, ': ', IntToHex(X, 16), ' ', IntToHex(X, 1), ' ', Format('%d %u %x %.12x', [X, X, X, X]));
end;

procedure ShowInteger(S: string);
var
  I: Integer;
begin
  I := StrToInt(S);
  Writeln(S, ': ', IntToHex(I, 16), ' ', IntToHex(I, 1), ' ', Format('%d %u %x %.12x', [I, I, I, I]));
end;

var
  X: Int64;
begin
  Writeln('Int64');
  ShowInt64('0');
  ShowInt64('2147483647');
  ShowInt64('2147483648');
  ShowInt64('4294967295');
  ShowInt64('4294967296');
  ShowInt64('-1');
  ShowInt64('-2147483648');
  ShowInt64('-2147483649');
  ShowInt64('-4294967297');
  ShowInt64('9223372036854775807');
  ShowInt64('-9223372036854775808');
  Writeln('Integer');
  ShowInteger('0');
  ShowInteger('2147483647');
  ShowInteger('-1');
  ShowInteger('-2147483648');
  // an Int64 whose value came back into the 32-bit range by arithmetic stays an Int64
  X := StrToInt64('-4294967296');
  X := X + StrToInt64('4294967295');
  Writeln('sum: ', IntToHex(X, 1), ' ', Format('%u %x', [X, X]));
  X := StrToInt64('0');
  X := X - 1;
  Writeln('less one: ', IntToHex(X, 1), ' ', Format('%u %x', [X, X]));
end.
