<tool_chain><name>Alpha</name><group>_a</group><obj_suffix>.o</obj_suffix>
<tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions></tool_chain>
