// The host's exports under their wrappers' names, in a program that exports none of them: every wrapper
// gives its neutral value and changes nothing.
var D, P, N, A, U, F, H, C;
begin
  // failure -1, Boolean queries False, counts 0
  Writeln(GetFileSize('a.txt'), ' ', VFS_FileSizeByName('a.txt'), ' ', VFS_FileExists('a.txt'), ' ',
    VFS_CreateDir('d'), ' ', ExistSpecific('a.txt'), ' ', SameFileName('a', 'a', eMatchByPath), ' ',
    VFS_GetMappedDriveCount, ' ', RemoveModuleFromMemory('m'));
  // Boolean preferences: False, except the five that are True
  Writeln(ClientAPI_GetPrefUseLuna, ' ', ClientAPI_GetPrefHideFloatingPanels, ' ', ClientAPI_GetUseExternalWebBrowser, ' ',
    ClientAPI_GetPrefConnectivityLumivexHoverTextHint, ' ', ClientAPI_GetPrefConnectivityLumivexClickTextHint, ' ',
    ClientAPI_GetAutoShowComponentSymbols, ' ', ClientAPI_GetAlwaysShowNavBarInTasks);
  // numbers: the hover delay 1000, grouping by document kind, ask first
  Writeln(ClientAPI_GetPrefConnectivityLumivexHoverDelay, ' ', ClientAPI_GetGroupingInDocumentsBar = dbgByDocKind, ' ',
    ClientAPI_GetReloadDocumentsModifiedOutside = coAskFirst, ' ', ClientAPI_GetPrefTransparencyHighest, ' ',
    ClientAPI_GetPrefAnimatedPanelSpeed, ' ', ClientAPI_GetPrefNoRestoreKindCount);
  // a setter changes nothing
  ClientAPI_SetPrefUseLuna(True);
  ClientAPI_SetGroupingInDocumentsBar(dbgByProject);
  Writeln(ClientAPI_GetPrefUseLuna, ' ', ClientAPI_GetGroupingInDocumentsBar);
  // texts: empty
  Writeln('[', ExtractFileNameFromPath('a/b.c'), '][', FormatFilePath('a/b'), '][', FilePathInShort('a/b'), '][',
    VFS_MakePath('a', 'b', 'c'), '][', ForceFileNameExtension('a', 'txt'), '][',
    ClientAPI_SpecialFolder_QuorinApplicationData, ']');
  // texts out: emptied where the wrapper says, left where it passes them in and out
  D := 'x'; P := 'y'; N := 'z';
  VFS_ProcessPath('c:/a/b.c', D, P, N);
  Writeln('[', D, '][', P, '][', N, ']');
  H := 'h'; N := 't';
  Writeln(ClientAPI_GetHelpFileAndTopic('Topic', H, N), ' [', H, '][', N, ']');
  D := 'keep';
  Writeln(VFS_MapVirtualDrive('Q', 'p', D), ' ', D);
  A := 'address'; P := 'net'; U := True; D := 'down'; F := wucfEveryWeek;
  ClientAPI_QueryUpdatesInfo(A, P, U, D, F);
  Writeln(A, ' ', P, ' ', U, ' ', D, ' ', F = wucfEveryWeek);
  // interfaces: nil
  C := nil;
  ClientAPI_GetClientInterface(C);
  Writeln(GetOptionsManager = nil, ' ', GetTranslationManager = nil, ' ', C = nil);
end.
