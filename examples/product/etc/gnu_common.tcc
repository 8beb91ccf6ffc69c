<?xml version="1.0" encoding="UTF-8"?>
<!--
  Shared definitions of the sample product: included by the toolchain definitions of this folder, never
  offered as a toolchain of its own. It holds the build settings, the output step to Intel HEX, the
  helper routines of the option scripts, file filters and tool tips.
-->
<tool_chain>
  <include_only/>

  <global_scripts>
// Helpers shared by every option script of the toolchains that include this file.

// Text as one argument of a command that the make tool runs (it splits arguments as Windows does, without
// a shell) from a line of the makefile: in double quotes, a double quote inside doubled, when it holds a
// blank, a tab, a double quote or a "#" (which begins a comment after a blank), or a make variable
// ("$(NAME)", whose value may hold blanks); a "$" that the make tool would read otherwise is doubled.
// Backslashes stand for themselves except before a double quote, where the make tool halves them: those
// before a double quote of the text, and before the closing one, are doubled.
function ArgumentText(Text: String): String;
var
  I, Backslashes: Integer;
  C: String;
  Quoted: Boolean;
begin
  Quoted := Pos(' ', Text) + Pos(#9, Text) + Pos('#', Text) + Pos('"', Text) + Pos('$(', Text) &gt; 0;
  Result := '';
  Backslashes := 0;
  for I := 1 to Length(Text) do
  begin
    C := Text[I];
    if C = '"' then
      C := Copy(Text, I - Backslashes, Backslashes) + '""'
    else if C = '$' then
      if Pos(Copy(Text, I + 1, 1), '$@&lt;^') &gt; 0 then
        C := '$$';
    Result := Result + C;
    if Text[I] = '\' then
      Backslashes := Backslashes + 1
    else
      Backslashes := 0;
  end;
  if Quoted then
    Result := '"' + Result + Copy(Text, Length(Text) - Backslashes + 1, Backslashes) + '"';
end;

// Whether Text holds a double quote after an odd number of backslashes, which the make tool's command line
// reads as a double quote of the argument (\" in \"1.0\"). After an even number the backslashes are the
// text's own and the quote is one too: "a\\" is a C string that ends in a backslash.
function HoldsEscapedQuote(Text: String): Boolean;
var
  I, Backslashes: Integer;
begin
  Result := False;
  Backslashes := 0;
  for I := 1 to Length(Text) do
  begin
    if (Text[I] = '"') and (Backslashes mod 2 = 1) then
      Result := True;
    if Text[I] = '\' then
      Backslashes := Backslashes + 1
    else
      Backslashes := 0;
  end;
end;

// A define as one argument of the compiler. Value is the macro's text as the program reads it, so "1.0" in
// double quotes is a string. A value that holds \" (a double quote after an odd number of backslashes) is
// taken as already written for the make tool's command line (VERSION=\"1.0\"), as project files have given a
// string before.
function DefineArgument(Name, Value: String): String;
begin
  if Value = '' then
    Result := ArgumentText('-D' + Name)
  else if HoldsEscapedQuote(Value) then
    Result := '-D' + Name + '=' + Value
  else
    Result := ArgumentText('-D' + Name + '=' + Value);
end;

// The text of Rest up to the first Separator (all of it without one), taken off Rest with the separator.
function TakeUpTo(var Rest: String; Separator: String): String;
var
  P: Integer;
begin
  P := Pos(Separator, Rest);
  if P = 0 then
    P := Length(Rest) + 1;
  Result := Copy(Rest, 1, P - 1);
  Delete(Rest, 1, P);
end;

// Text without the blanks and tabs at either end.
function TrimBlanks(Text: String): String;
begin
  Result := Text;
  while Pos(Copy(Result, 1, 1), ' '#9) &gt; 0 do
    Delete(Result, 1, 1);
  while Pos(Copy(Result, Length(Result), 1), ' '#9) &gt; 0 do
    Delete(Result, Length(Result), 1);
end;

// Takes the first item of a ';'-separated list off Rest. An item in double quotes (as the list editors
// write one that holds a blank) loses them, "" inside standing for one double quote, and may hold a ';';
// blanks around an item are not part of it.
function TakeItem(var Rest: String): String;
begin
  Result := '';
  Rest := TrimBlanks(Rest);
  if Copy(Rest, 1, 1) = '"' then
  begin
    Delete(Rest, 1, 1);
    Result := TakeUpTo(Rest, '"');
    while Copy(Rest, 1, 1) = '"' do
    begin
      Delete(Rest, 1, 1);
      Result := Result + '"' + TakeUpTo(Rest, '"');
    end;
  end;
  Result := Result + TrimBlanks(TakeUpTo(Rest, ';'));
end;

// A folder behind an option as one argument: "\" separates folders as "/" does, and a relative folder whose
// name begins with "-" is taken behind "./", so that the tool never reads it as an option.
function FolderArgument(Prefix, Folder: String): String;
begin
  while Pos('\', Folder) &gt; 0 do
    Folder[Pos('\', Folder)] := '/';
  if Copy(Folder, 1, 1) = '-' then
    Folder := './' + Folder;
  Result := ArgumentText(Prefix + Folder);
end;

// The build settings' include folders (the makefile's INCDIR), ';' between them. Gobal.IncDir gives the
// project's folder first, which is not one of them.
function BuildIncludeFolders: String;
var
  Rest: String;
begin
  Rest := Gobal.IncDir;
  TakeItem(Rest);
  Result := Rest;
end;

// Text and More, a blank between them when both are there.
function Joined(Text, More: String): String;
begin
  Result := Text;
  if (Result &lt;&gt; '') and (More &lt;&gt; '') then
    Result := Result + ' ';
  Result := Result + More;
end;

// Each name of a ';'-separated list behind a command-line prefix (-l), as one argument each, separated by
// blanks; an empty item names nothing.
function PrefixEach(List, Prefix: String): String;
var
  Rest, Item: String;
begin
  Result := '';
  Rest := List;
  while Rest &lt;&gt; '' do
  begin
    Item := TakeItem(Rest);
    if Item &lt;&gt; '' then
      Result := Joined(Result, ArgumentText(Prefix + Item));
  end;
end;

// Each folder of a ';'-separated list behind a command-line prefix (-I, -L), likewise.
function PrefixEachFolder(List, Prefix: String): String;
var
  Rest, Item: String;
begin
  Result := '';
  Rest := List;
  while Rest &lt;&gt; '' do
  begin
    Item := TakeItem(Rest);
    if Item &lt;&gt; '' then
      Result := Joined(Result, FolderArgument(Prefix, Item));
  end;
end;

// A ':'-separated list of folders from the environment behind a command-line prefix, as gcc reads one: an
// empty element stands for the folder it runs in, and so does one at either end.
function PrefixEachPathFolder(Path, Prefix: String): String;
var
  Rest, Item: String;
begin
  Result := '';
  Rest := Path;
  if Rest &lt;&gt; '' then
    Rest := Rest + ':';
  while Rest &lt;&gt; '' do
  begin
    Item := TakeUpTo(Rest, ':');
    if Item = '' then
      Item := '.';
    Result := Joined(Result, FolderArgument(Prefix, Item));
  end;
end;

// An option that the current tool's command line does not hold yet: a file test's script runs once for
// every file of the project that it matches.
procedure AddToolCmdOptionOnce(ToolId, Option: String);
begin
  if Pos(' ' + Option + ' ', ' ' + Gobal.GetToolCmdOption(ToolId) + ' ') = 0 then
    Gobal.AddToolCmdOption(Option);
end;

// Adds options to the current tool's command line, unless there are none.
procedure AddToolCmdOptions(Options: String);
begin
  if Options &lt;&gt; '' then
    Gobal.AddToolCmdOption(Options);
end;

// The language standard a new project starts with.
function DefaultStandard: String;
begin
  Result := 'CC_Std_C11';
end;
</global_scripts>

  <tool_definitions>
    <options>
      <macro name="OBJCOPY" value="'objcopy'"/>
    </options>
    <tool id="HEX">
      <suffix_src value=".elf"/>
      <suffix_dest value=".hex"/>
      <stage_name>Intel HEX</stage_name>
      <!-- The step is offered only where objcopy is installed. -->
      <enable if="ObjcopyFound.Selected"/>
      <action>    $(OBJCOPY) -O ihex %file $@</action>
    </tool>
  </tool_definitions>

  <options>
    <group id="BuildSettings" caption="Build settings">
      <global/>
      <tool_tip id_ref="tip_build_settings"/>
      <!-- Builds run in parallel unless a project says otherwise: zvt's -j without a number runs as many
           commands at once as there are processors. Turning the extra options off (or -j1) builds serially. -->
      <choices id="BuildFlags" caption="Make tool" state="StopAfterError,SilentMode,UseMakeOptions">
        <choice id="StopAfterError" caption="Stop after the first error"/>
        <choice id="SilentMode" caption="Silent mode"/>
        <choice id="KeepTmpFiles" caption="Keep temporary files"/>
        <choice id="AbsolutePathNames" caption="Absolute path names in the makefile"/>
        <choice id="UseMakeOptions" caption="Pass extra options to the make tool"/>
        <choice id="UserMakefile" caption="Use my own makefile"/>
      </choices>
      <text id="MakeOptions" caption="Extra make-tool options" state="-j">
        <freeze_state if="not UseMakeOptions.Selected" state=""/>
      </text>
      <text id="UserMakefileName" caption="Own makefile">
        <generate_option if="UserMakefile.Selected"/>
        <button id="PickMakefile" caption="Browse..." on_click="Gobal.FileOpenDialog(UserMakefileName);"/>
      </text>
      <text id="OutputDir" caption="Output folder" state="out">
        <button id="PickOutputDir" caption="Browse..." on_click="Gobal.DirectoryDialog(OutputDir);"/>
      </text>
      <subgroup caption="Folders">
        <text id="BinDir" caption="Program folders" state="$(PRODDIR)/bin">
          <button id="EditBinDir" caption="Edit..." on_click="Gobal.PathListDialog(BinDir);"/>
        </text>
        <text id="IncDir" caption="Include folders" state="$(PRODDIR)/include"/>
        <text id="LibDir" caption="Library folders" state="$(PRODDIR)/lib"/>
        <text id="SwPlatformDir" caption="Software-platform folders"/>
        <choices id="SwPlatform" caption="Software platform" state="">
          <choice id="SwPlatformDefault" caption="Use the host's software-platform library"/>
        </choices>
      </subgroup>
    </group>

    <group id="Output" caption="Output">
      <global/>
      <tool_tip id_ref="tip_output"/>
      <!-- Every build makes the ELF program; the HEX image is an extra target. -->
      <text id="TargetElf" state="1">
        <invisible/>
        <makefile_generator>
          <selected>Gobal.SetPrjTargetExt('.elf');</selected>
        </makefile_generator>
      </text>
      <file_exists id="ObjcopyFound" caption="objcopy installed">
        <file>/usr/bin/objcopy</file>
      </file_exists>
      <choices id="HexOutput" caption="Intel HEX image">
        <generate_option if="ObjcopyFound.Selected"/>
        <choice id="HexOutput_On" caption="Also write an Intel HEX image">
          <makefile_generator>
            <selected>Gobal.AddPrjTargetExt('.hex');</selected>
          </makefile_generator>
        </choice>
      </choices>
    </group>
  </options>

  <file_filters>
    <file_filter caption="C sources (*.c)" filter="*.c"/>
    <!-- Assembler sources, preprocessed or not. -->
    <file_filter caption="Assembler sources (*.s, *.S)" filter="*.s;*.S"/>
    <file_filter caption="Linker scripts (*.ld)" filter="*.ld"/>
    <file_filter caption="All files" filter="*"/>
  </file_filters>

  <global_tool_tips>
    <global_tool_tip id="tip_build_settings">How the make tool runs and where it finds programs, headers and libraries.</global_tool_tip>
    <!-- Shown for every option of the output group. -->
    <global_tool_tip id="tip_output">What the build leaves in the output folder.</global_tool_tip>
    <global_tool_tip id="tip_defines">Macros passed to the preprocessor: a name, or a name and a value.</global_tool_tip>
  </global_tool_tips>
</tool_chain>
