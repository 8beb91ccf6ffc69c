<?xml version="1.0"?>
<tool_chain>
  <name>Opts</name><obj_suffix>.o</obj_suffix><group>_x</group>
  <tool_definitions>
    <options><macro name="M" value="'1'"/></options>
    <tool id="CC"><enable if="True"/><depend_method value="1"/><options><macro name="N"><![CDATA[
'2']]></macro></options></tool>
  </tool_definitions>
  <options>
    <group id="g" caption="G">
      <text id="t" state="a"><generate_option if="t.State &lt;&gt; ''"/><freeze_state if="False" state="b"/></text>
      <choices id="c"><choice id="c1"/><choice id="c2"><makefile_generator><selected>Gobal.AddToolCmdOption('-x');</selected></makefile_generator></choice></choices>
      <table_edit id="tab"><column><text id="CMacro"/></column><column><text id="CValue"/></column></table_edit>
      <bitfield_test id="bt"><lsb>1</lsb><msb>0</msb><min_value>3</min_value></bitfield_test>
      <bitfield_list id="bl"><bitfield id="b"><bitfield id="bb"/></bitfield></bitfield_list>
      <subgroup><button id="btn" on_click="x"/></subgroup>
      <cmdoptions tool_id_ref="CC"/>
      <default id="d"><state>x</state></default>
    </group>
  </options>
  <file_filters><file_filter caption="C" filter="*.c"/></file_filters>
  <global_tool_tips><global_tool_tip id="t">tip</global_tool_tip></global_tool_tips>
  <global_scripts>function F: Integer; begin Result := 1; end;</global_scripts>
</tool_chain>
