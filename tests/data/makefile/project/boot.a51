$include(regs.inc)
$INCLUDE ( _SFR_INC_ )
