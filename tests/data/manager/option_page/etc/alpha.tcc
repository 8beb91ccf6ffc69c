<?xml version="1.0"?>
<tool_chain>
  <name>Alpha chain</name>
  <abbrev>AL</abbrev>
  <group>_al</group>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
  <options>
    <group id="GGeneral" caption="General"><text id="AlphaText" caption="Alpha text" state="a"/></group>
    <!-- The project's alone: on a file's page every row of it is read-only, its check rows too. -->
    <group id="GBuild" caption="Build">
      <global/>
      <choices id="Flags" caption="Flags" state="Stop">
        <choice id="Stop" caption="Stop after an error"/>
        <choice id="Keep" caption="Keep temporary files"/>
      </choices>
      <text id="Jobs" caption="Jobs" state="-j"/>
    </group>
    <!-- A group for both, with one option for the project and one for files. -->
    <group id="GMixed" caption="Mixed">
      <choices id="ProjectFlags" caption="Project flags" state="">
        <global/>
        <choice id="PF" caption="Project flag"/>
      </choices>
      <text id="FileText" caption="File text" state=""><local/></text>
    </group>
  </options>
</tool_chain>
