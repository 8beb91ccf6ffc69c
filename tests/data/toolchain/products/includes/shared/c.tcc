<tool_chain>
  <name>Shared C</name>
  <include_only/>
  <global_scripts>// c
</global_scripts>
  <options><text id="opt_c"/></options>
</tool_chain>
