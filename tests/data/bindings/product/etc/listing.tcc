<?xml version="1.0" encoding="UTF-8"?>
<!--
  A toolchain whose makefile macros come from scripts that walk the project's files with the class
  library's routines and string lists, and ask the host project for its file.
-->
<tool_chain>
  <name>Listing</name>
  <caption>Listing toolchain</caption>
  <abbrev>LS</abbrev>
  <group>_ls</group>
  <obj_suffix>.o</obj_suffix>

  <global_scripts>
// The project's sources in upper case with their places, then the headers found in inc.
function SourceList: String;
var Files, Found, I;
begin
  Files := Gobal.ProjectFiles;
  Found := TStringList.Create;
  FindFiles(Gobal.ProjectDir + 'inc', '*.h', 0, False, Found);
  Result := '';
  for I := 0 to Files.Count - 1 do
    Result := Result + Format('%s-%d ', [UpperCase(ExtractFileName(Files[I])), I]);
  Result := Result + Format('%-4s|%d', ['h', Found.Count]);
  for I := 0 to Found.Count - 1 do
    Result := Result + ' ' + ExtractFileName(Found[I]);
  Found.Free;
end;
</global_scripts>

  <tool_definitions>
    <options>
      <macro name="LISTING" value="SourceList"/>
      <macro name="PROJFILE" value="ExtractFileName(Gobal.Project.DM_ProjectFullPath)"/>
    </options>
    <tool id="CC">
      <suffix_src value=".c"/>
      <suffix_dest value=".o"/>
      <action>    cc -c %file -o $@</action>
    </tool>
  </tool_definitions>

  <options/>
</tool_chain>
