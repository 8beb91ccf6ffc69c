<tool_chain><name>M</name><obj_suffix>.o</obj_suffix>
<tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/><action>cc %file</action></tool></tool_definitions>
</tool_chain>
