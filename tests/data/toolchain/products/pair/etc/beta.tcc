<tool_chain><name>Beta</name><group>_b</group><obj_suffix>.obj</obj_suffix>
<tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".obj"/></tool></tool_definitions></tool_chain>
