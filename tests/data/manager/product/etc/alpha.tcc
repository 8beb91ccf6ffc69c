<?xml version="1.0" encoding="UTF-8"?>
<!-- The manager tests' toolchain: a compiler and a linker whose commands never run (the make tool is a
     stand-in), two compiler options with their command-line scripts and the project's target. -->
<tool_chain>
  <name>Alpha C</name>
  <bin_dir>bin</bin_dir>
  <inc_dir>old</inc_dir>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions>
    <tool id="CC">
      <suffix_src value=".c"/>
      <suffix_dest value=".o"/>
      <stage_name>Compile</stage_name>
      <action>    cc -c %file -o $@</action>
    </tool>
    <tool id="LK">
      <suffix_src value=".o"/>
      <suffix_dest value=".elf"/>
      <stage_name>Link</stage_name>
      <action>    cc -o $@ $^</action>
    </tool>
  </tool_definitions>
  <options>
    <group id="Compiler" caption="Compiler">
      <tool_id id_ref="CC"/>
      <choices id="Optimize" caption="Optimisation" state="O2">
        <single/>
        <choice id="O0" caption="None">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-O0');</selected></makefile_generator>
        </choice>
        <choice id="O2" caption="Speed">
          <makefile_generator><selected>Gobal.AddToolCmdOption('-O2');</selected></makefile_generator>
        </choice>
      </choices>
      <text id="Defines" caption="Define" state="BOARD=1">
        <makefile_generator><selected>Gobal.AddToolCmdOption('-D' + Defines.State);</selected></makefile_generator>
      </text>
    </group>
    <group id="Output" caption="Output">
      <global/>
      <text id="TargetElf" state="1">
        <invisible/>
        <makefile_generator><selected>Gobal.SetPrjTargetExt('.elf');</selected></makefile_generator>
      </text>
    </group>
  </options>
</tool_chain>
