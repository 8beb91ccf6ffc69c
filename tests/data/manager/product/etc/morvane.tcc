<?xml version="1.0" encoding="UTF-8"?>
<!-- A second toolchain of the product, whose selection moves the product's include folder. -->
<tool_chain>
  <name>Morvane JNX</name>
  <inc_dir>new</inc_dir>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions>
    <tool id="CC">
      <suffix_src value=".c"/>
      <suffix_dest value=".o"/>
      <action>    cc -c %file -o $@</action>
    </tool>
  </tool_definitions>
</tool_chain>
