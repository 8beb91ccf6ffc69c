<tool_chain>
  <name>Main</name>
  <group>_m</group>
  <obj_suffix>.o</obj_suffix>
  <include>a.tcc</include>
  <include>../shared/c.tcc</include>
  <include>b.tcc</include>
  <global_scripts>// main</global_scripts>
  <tool_definitions>
    <options><macro name="M_MAIN" value="'m'"/></options>
    <tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool>
  </tool_definitions>
  <options><text id="own"/></options>
  <file_filters><file_filter caption="Main" filter="*.m"/></file_filters>
  <global_tool_tips><global_tool_tip id="tip_main">main tip</global_tool_tip></global_tool_tips>
</tool_chain>
