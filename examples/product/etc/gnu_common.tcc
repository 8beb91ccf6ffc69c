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

// Each item of a ';'-separated list behind a command-line prefix, the items separated by blanks.
function PrefixEach(List, Prefix: String): String;
begin
  Result := '';
  if List &lt;&gt; '' then
    Result := Gobal.SplitJoin(List, ';', ' ', Prefix);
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
