// Harness and variant texts, error-level colours and library identifiers, without a host.
var I, N;
begin
  Writeln(IsBusConnector('jb'), ' ', IsBusConnector('JB1'), ' ', IsBusConnector('BusConnector_IO'));
  Writeln(IsHarnessIdString('{X}'), ' ', IsHarnessIdString('X}'), ' ', IsHarnessIdString('{X'));
  Writeln(CleanHarnessItemID('{Bus:Data}'));
  Writeln(ChainHarnessStrings('U1', 'Bus'), '|', ChainHarnessStrings('U1', ''), '|', ChainHarnessStrings('', ''), '|');
  ExtractHarnessIdAndInstanceName('U1.{Bus:Data}', I, N);
  Writeln(I, '|', N);
  ExtractHarnessIdAndInstanceName('{Data}', I, N);
  Writeln(I, '|', N, '|');
  ExtractHarnessIdAndInstanceName('Plain', I, N);
  Writeln(I, '|', N, '|');
  Writeln(GetVariantGraphicsFromString('gray box', 5), ' ', GetVariantGraphicsFromString('Red Cross', 5), ' ',
    GetVariantGraphicsFromString('x', 5));
  Writeln(HexL(GetErrorLevelColor(0)), ' ', HexL(GetErrorLevelColor(1)), ' ', HexL(GetErrorLevelColor(2)), ' ',
    HexL(GetErrorLevelColor(3)), ' ', HexL(GetErrorLevelColor(4)));
  Writeln(IsDesignLibraryFile('a/b.designlib'), ' ', IsDesignLibraryFile('a/b.IntLib'));
  Writeln(CompareLibraryIdentifiers(eLibIdentifierKind_NameNoType, 'abc', eLibIdentifierKind_NameNoType, 'ABC'), ' ',
    CompareLibraryIdentifiers(eLibIdentifierKind_NameNoType, 'a', eLibIdentifierKind_FullPath, 'a'));
  Writeln(CalculateLibraryIdentifier(eLibIdentifierKind_NameNoType, '/libs/Parts.IntLib', 'R1'), '|',
    CalculateLibraryIdentifier(eLibIdentifierKind_NameWithType, '/libs/Parts.IntLib', 'R1'), '|',
    CalculateLibraryIdentifier(eLibIdentifierKind_FullPath, '/libs/Parts.IntLib', 'R1'), '|',
    CalculateLibraryIdentifier(eLibIdentifierKind_Any, '/libs/Parts.IntLib', 'R1'), '|');
  Writeln(GetLibIdentifierKindFromString('library full path', 0), ' ', GetLibIdentifierKindFromString('x', 2), ' ',
    GetLibIdentifierKindFromIdentifier(''));
  Writeln(GetViolationTypeDescription(-1));
end.
