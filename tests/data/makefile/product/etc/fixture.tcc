<?xml version="1.0" encoding="UTF-8"?>
<!--
  A toolchain for the makefile tests: a compiler that writes assembler text, two assemblers with their own
  include forms, a linker, an Intel HEX step behind a condition, a two-step converter from a configuration
  straight to a target, and a librarian for a subproject. The programs in bin are empty files: the tests
  only look them up.
-->
<tool_chain>
  <name>Fixture</name>
  <caption>Fixture toolchain</caption>
  <abbrev>FX</abbrev>
  <group>_fx</group>
  <obj_suffix>.obj</obj_suffix>
  <bin_dir>bin</bin_dir>
  <inc_dir>include</inc_dir>
  <lib_dir>lib</lib_dir>

  <tool_definitions>
    <options>
      <macro name="FXVER" value="'2'"/>
    </options>
    <tool id="C2S">
      <suffix_src value=".c"/>
      <suffix_dest value=".asm"/>
      <depend_method value="1"/>
      <stage_name>Compile</stage_name>
      <suffix_reports value=".lst"/>
      <options>
        <macro name="C2S_FLAGS" value="Gobal.GetToolCmdOption('C2S')"/>
      </options>
      <action>    %exe(cc2.exe) $(C2S_FLAGS) %file -o $@</action>
      <action>    @echo $C2S_FLAGS</action>
    </tool>
    <tool id="AS">
      <suffix_src value=".asm"/>
      <suffix_dest value=".obj"/>
      <depend_method value="3"/>
      <stage_name>Assemble</stage_name>
      <options>
        <macro name="AS_FLAGS" value="Gobal.GetToolCmdOption('AS')"/>
      </options>
      <action>    %exe(asm2) $(AS_FLAGS) %file -o $@</action>
    </tool>
    <tool id="A51">
      <suffix_src value=".a51"/>
      <suffix_dest value=".obj"/>
      <depend_method value="2"/>
      <stage_name>Assemble</stage_name>
      <action>    %exe(asm2) -x %file -o $@</action>
    </tool>
    <tool id="LK">
      <suffix_src value=".obj"/>
      <suffix_dest value=".abs"/>
      <stage_name>Link</stage_name>
      <suffix_reports value=".map"/>
      <action>    %exe(lk2) -o $@ %file</action>
    </tool>
    <tool id="HEX">
      <suffix_src value=".abs"/>
      <suffix_dest value=".hex"/>
      <stage_name>Intel HEX</stage_name>
      <enable if="HexOn.Selected"/>
      <action>    %exe(hx) %file $@</action>
    </tool>
    <tool id="CFG">
      <suffix_src value=".cfg"/>
      <suffix_dest value=".raw"/>
      <stage_name>Configure</stage_name>
      <action>    %exe(cfg2) %file $@</action>
    </tool>
    <tool id="RAW">
      <suffix_src value=".raw"/>
      <suffix_dest value=".bin"/>
      <stage_name>Image</stage_name>
      <action>    %exe(cfg2) -b %file $@</action>
    </tool>
    <tool id="LIB">
      <suffix_src value=".lbs"/>
      <suffix_dest value=".lib"/>
      <stage_name>Library</stage_name>
      <action>    %exe(lk2) -lib -o $@ %file</action>
    </tool>
  </tool_definitions>

  <options>
    <group id="Settings" caption="Settings">
      <text id="OutputDir" caption="Output folder" state="out"/>
      <text id="IncDir" caption="Include folders" state="$(PROJDIR)/inc"/>
      <text id="Setup" state="1">
        <invisible/>
        <makefile_generator>
          <selected><![CDATA[
Gobal.SetPrjTargetExt('abs');
Gobal.AddPrjTargetExt('.bin');
Gobal.AddBuildTarget('$(OUTDIR)/boot.lib');
Gobal.AddFileToMake('boot.lbs');
Gobal.AddToMakeFile('FXDEF');
Gobal.AddGeneratedFile(' $(OUTDIR)/demo.map ');
Gobal.AddToolDependency('link.cmd', 'LK');
]]></selected>
        </makefile_generator>
      </text>
      <choices id="HexOutput" caption="Intel HEX" state="HexOn">
        <choice id="HexOn" caption="Also write an Intel HEX image">
          <makefile_generator>
            <selected>Gobal.AddPrjTargetExt('.hex');</selected>
          </makefile_generator>
        </choice>
      </choices>
    </group>
    <group id="Compiler" caption="Compiler">
      <tool_id id_ref="C2S"/>
      <text id="C2S_Opt" caption="Optimisation" state="-O1">
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption(C2S_Opt.State);</selected>
        </makefile_generator>
      </text>
    </group>
    <group id="Assembler" caption="Assembler">
      <tool_id id_ref="AS"/>
      <text id="AS_Opt" caption="Assembler options" state="-g">
        <makefile_generator>
          <selected>Gobal.AddToolCmdOption(AS_Opt.State);</selected>
        </makefile_generator>
      </text>
    </group>
  </options>
</tool_chain>
