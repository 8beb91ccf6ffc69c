{ The spectral norm of an infinite matrix cut to N by N: vectors of reals handed to the routines as var
  parameters, each product reading one and writing the other. }
const N = 300;
var U, V, W: array[0..299] of Double;
    I, VBV, VV;

function Entry(I, J: Integer): Double;
begin
  Result := 1.0 / ((I + J) * (I + J + 1) div 2 + I + 1);
end;

procedure Times(var X, Y: array of Double; Size: Integer);
var I, J, S;
begin
  for I := 0 to Size - 1 do
  begin
    S := 0.0;
    for J := 0 to Size - 1 do
      S := S + Entry(I, J) * X[J];
    Y[I] := S;
  end;
end;

procedure TimesTransposed(var X, Y: array of Double; Size: Integer);
var I, J, S;
begin
  for I := 0 to Size - 1 do
  begin
    S := 0.0;
    for J := 0 to Size - 1 do
      S := S + Entry(J, I) * X[J];
    Y[I] := S;
  end;
end;

procedure TimesBoth(var X, Y, Middle: array of Double; Size: Integer);
begin
  Times(X, Middle, Size);
  TimesTransposed(Middle, Y, Size);
end;

begin
  for I := 0 to N - 1 do U[I] := 1.0;
  for I := 1 to 10 do
  begin
    TimesBoth(U, V, W, N);
    TimesBoth(V, U, W, N);
  end;
  VBV := 0.0;
  VV := 0.0;
  for I := 0 to N - 1 do
  begin
    VBV := VBV + U[I] * V[I];
    VV := VV + V[I] * V[I];
  end;
  Writeln(Round(Sqrt(VBV / VV) * 1000000000));
end.
