<?xml version="1.0" encoding="UTF-8"?>
<!--
  The sample product's toolchain: the machine's GNU C compiler, assembler and linker, with an optional
  Intel HEX image from the shared definitions. Commands are make variables (CC, LD, OBJCOPY) so that a
  product can put its own programs in their place: this product compiles and links through qgcc, its
  driver in bin/, which runs gcc and writes gcc's diagnostics in the product's one-line form.
-->
<tool_chain>
  <name>GNU C for the host</name>
  <caption>GNU C (host machine)</caption>
  <abbrev>GCC</abbrev>
  <group>_gnu</group>
  <doil_version>1</doil_version>
  <bin_dir>bin</bin_dir>
  <inc_dir>include</inc_dir>
  <lib_dir>lib</lib_dir>
  <obj_suffix>.o</obj_suffix>
  <include>gnu_common.tcc</include>

  <tool_definitions>
    <options>
      <macro name="CC" value="'qgcc'"/>
      <macro name="LD" value="'qgcc'"/>
    </options>

    <tool id="CC">
      <suffix_src value=".c"/>
      <suffix_dest value=".o"/>
      <depend_method value="1"/>
      <stage_name>Compile</stage_name>
      <options>
        <macro name="CC_OPTS" value="Gobal.GetToolCmdOption('CC')"/>
      </options>
      <action>    $(CC) $(CC_OPTS) -c %file -o $@</action>
    </tool>

    <!-- Its sources' ".include" and ".incbin" files are found where the assembler looks: the project
         folder (where it runs), then its -I folders. -->
    <tool id="AS">
      <suffix_src value=".s"/>
      <suffix_dest value=".o"/>
      <depend_method value="4"/>
      <stage_name>Assemble</stage_name>
      <options>
        <macro name="AS_OPTS" value="Gobal.GetToolCmdOption('AS')"/>
      </options>
      <action>    $(CC) $(AS_OPTS) -c %file -o $@</action>
    </tool>

    <tool id="LK">
      <suffix_src value=".o"/>
      <suffix_dest value=".elf"/>
      <stage_name>Link</stage_name>
      <options>
        <macro name="LK_OPTS" value="Gobal.GetToolCmdOption('LK')"/>
      </options>
      <!-- The objects alone: the rule's prerequisites also hold the libraries and the linker script that
           the options name, which the linker reads through -l and -T. -->
      <action>    $(LD) -o $@ %file $(LK_OPTS)</action>
    </tool>
  </tool_definitions>

  <options>
    <group id="Compiler" caption="C compiler">
      <tool_id id_ref="CC"/>
      <choices id="CC_Optimize" caption="Optimisation" state="CC_O2">
        <single/>
        <tool_tip>
          <span class="PageSubTitleColor">Optimisation</span>
          <p>How hard the compiler works on <b>speed</b> or <b>size</b>:</p>
          <ul><li><i>None</i> keeps the code as written, for debugging;</li>
          <li><i>Speed</i> is the usual choice;</li>
          <li><i>Size</i> makes the smallest program.</li></ul>
          <p><img src="help/optimise.xpm"/></p>
        </tool_tip>
        <!-- Debugging wants the code as written. -->
        <freeze_state if="CC_Debug_On.Selected" state="CC_O0"/>
        <choice id="CC_O0" caption="None (-O0)">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-O0');</selected></makefile_generator>
        </choice>
        <choice id="CC_O2" caption="Speed (-O2)">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-O2');</selected></makefile_generator>
        </choice>
        <choice id="CC_Os" caption="Size (-Os)">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-Os');</selected></makefile_generator>
        </choice>
      </choices>

      <choices id="CC_Debug" caption="Debugging">
        <choice id="CC_Debug_On" caption="Debug information (-g)">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-g');</selected></makefile_generator>
        </choice>
      </choices>

      <choices id="CC_Standard" caption="Language standard" defaultState_script="DefaultStandard">
        <single/>
        <choice id="CC_Std_C99" caption="C99">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-std=c99');</selected></makefile_generator>
        </choice>
        <choice id="CC_Std_C11" caption="C11">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-std=c11');</selected></makefile_generator>
        </choice>
      </choices>

      <subgroup caption="Warnings">
        <choices id="CC_Warnings" caption="Warnings" state="CC_Wall">
          <choice id="CC_Wall" caption="Common warnings (-Wall)">
            <makefile_generator><selected>Gobal.AddToolCmdOption('-Wall');</selected></makefile_generator>
          </choice>
          <choice id="CC_Wextra" caption="Extra warnings (-Wextra)">
            <makefile_generator><selected>Gobal.AddToolCmdOption('-Wextra');</selected></makefile_generator>
          </choice>
          <choice id="CC_Werror" caption="Warnings are errors (-Werror)">
            <makefile_generator><selected>Gobal.AddToolCmdOption('-Werror');</selected></makefile_generator>
          </choice>
        </choices>
      </subgroup>

      <text id="CC_Include" caption="Include folders (separated by ;)">
        <tool_tip>Searched for included headers after the project's own folders.</tool_tip>
        <makefile_generator>
          <selected><![CDATA[
AddToolCmdOptions(PrefixEachFolder(CC_Include.State, '-I'));
]]></selected>
        </makefile_generator>
        <button id="CC_EditInclude" caption="Edit..." on_click="Gobal.PathListDialog(CC_Include);"/>
      </text>

      <!-- The build settings' include folders (the product's headers), searched after the project's own. -->
      <text id="CC_BuildIncludeFolders" state="1">
        <invisible/>
        <makefile_generator>
          <selected>AddToolCmdOptions(PrefixEachFolder(BuildIncludeFolders, '-I'));</selected>
        </makefile_generator>
      </text>

      <table_edit id="CC_Defines" caption="Defines">
        <tool_tip id_ref="tip_defines"/>
        <column>
          <text id="CMacro" caption="Name">
            <makefile_generator>
              <selected><![CDATA[
Gobal.AddToolCmdOption(DefineArgument(CMacro.State, CValue.State));
]]></selected>
            </makefile_generator>
          </text>
        </column>
        <column>
          <text id="CValue" caption="Value"/>
        </column>
      </table_edit>

      <!-- A feature word, edited bit by bit, that reaches the sources as one macro. -->
      <text id="CC_Features" caption="Feature word" state="0x5">
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption('-DFEATURE_WORD=' + CC_Features.State);</selected>
        </makefile_generator>
      </text>
      <bitfield_list id="CC_FeatureBits" caption="Feature bits">
        <associate_id>CC_Features</associate_id>
        <bitfield id="CC_Feature_Trace" caption="Trace"><lsb>0</lsb><msb>0</msb></bitfield>
        <bitfield id="CC_Feature_Level" caption="Level">
          <lsb>1</lsb><msb>3</msb>
          <bitfield id="CC_Feature_LevelHigh" caption="High levels"><lsb>3</lsb><msb>3</msb></bitfield>
        </bitfield>
      </bitfield_list>
      <bitfield_test id="CC_TraceOn" caption="Trace is on">
        <associate_id>CC_Features</associate_id>
        <lsb>0</lsb><msb>0</msb>
        <min_value>1</min_value><max_value>1</max_value>
      </bitfield_test>

      <file_suffix_in_project id="CC_HasAsm" caption="Assembler sources in the project">
        <suffix>.s</suffix>
        <makefile_generator>
          <selected>AddToolCmdOptionOnce('CC', '-DHAVE_ASM_SOURCES');</selected>
        </makefile_generator>
      </file_suffix_in_project>

      <text id="CC_FileOptions" caption="Extra options for this file">
        <local/>
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption(CC_FileOptions.State);</selected>
        </makefile_generator>
      </text>

      <!-- gcc takes include folders from its environment too: CPATH's after the -I folders, C_INCLUDE_PATH's
           after the -isystem ones. They are written on its command line (and qgcc hides the variables from
           gcc), so that the build searches what the makefile says, the makefile's headers are those gcc
           reads, and a change of the variables compiles again what it concerns. -->
      <text id="CC_EnvironmentFolders" state="1">
        <invisible/>
        <makefile_generator>
          <selected><![CDATA[
AddToolCmdOptions(PrefixEachPathFolder(GetEnvironmentVariable('CPATH'), '-I'));
AddToolCmdOptions(PrefixEachPathFolder(GetEnvironmentVariable('C_INCLUDE_PATH'), '-isystem'));
]]></selected>
        </makefile_generator>
      </text>

      <cmdoptions tool_id_ref="CC" id="CC_CommandLine"/>
    </group>

    <group id="Assembler" caption="Assembler">
      <tool_id id_ref="AS"/>
      <choices id="AS_Flags" caption="Assembler" state="AS_NoExecStack">
        <choice id="AS_NoExecStack" caption="Mark the stack not executable">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-Wa,--noexecstack');</selected></makefile_generator>
        </choice>
        <choice id="AS_Debug" caption="Debug information (-g)">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-g');</selected></makefile_generator>
        </choice>
      </choices>
      <!-- gcc hands -I to the assembler, for its .include. -->
      <text id="AS_BuildIncludeFolders" state="1">
        <invisible/>
        <makefile_generator>
          <selected>AddToolCmdOptions(PrefixEachFolder(BuildIncludeFolders, '-I'));</selected>
        </makefile_generator>
      </text>
      <text id="AS_Extra" caption="Extra assembler options" on_change="if AS_Extra.State = '-' then AS_Extra.State := '';">
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption(AS_Extra.State);</selected>
        </makefile_generator>
      </text>
      <cmdoptions tool_id_ref="AS" id="AS_CommandLine"/>
    </group>

    <group id="Linker" caption="Linker">
      <global/>
      <tool_id id_ref="LK"/>
      <!-- The build settings' library folders (the makefile's LIBDIR), where the linker looks for the libraries. -->
      <text id="LK_LibraryFolders" state="1">
        <invisible/>
        <makefile_generator>
          <selected>AddToolCmdOptions(PrefixEachFolder(Gobal.LibDir, '-L'));</selected>
        </makefile_generator>
      </text>
      <text id="LK_Libraries" caption="Libraries (separated by ;)" state="m">
        <makefile_generator>
          <selected>AddToolCmdOptions(PrefixEach(LK_Libraries.State, '-l'));</selected>
        </makefile_generator>
      </text>
      <text id="LK_Script" caption="Linker script" file_mask="*.ld">
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption('-T ' + ArgumentText(LK_Script.State));</selected>
        </makefile_generator>
        <button id="LK_PickScript" caption="Browse..." on_click="Gobal.FileOpenDialog(LK_Script);"/>
      </text>
      <choices id="LK_Map" caption="Map file">
        <choice id="LK_Map_On" caption="Write a map file">
          <makefile_generator>
            <selected>Gobal.AddToolCmdOption(ArgumentText('-Wl,-Map=' + Gobal.OutDir + Gobal.ProjectName + '.map'));</selected>
          </makefile_generator>
        </choice>
      </choices>
      <cmdoptions tool_id_ref="LK" id="LK_CommandLine"/>
    </group>
  </options>
</tool_chain>
