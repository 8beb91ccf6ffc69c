<tool_chain><name>Bins</name><obj_suffix>.o</obj_suffix>
<bin_dir>bin; "tools" ;;</bin_dir><inc_dir>include</inc_dir><lib_dir>lib</lib_dir>
<tool_definitions><tool id="CC"/></tool_definitions></tool_chain>
