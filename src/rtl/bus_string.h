#pragma once
// Bus names of the design data ("D[7..0]", EDIF "D(7:0)", "ADDR12") and channel designators ("U1_CH3").
// Parsers never raise: they answer False or leave their outputs at their start values.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

enum TBusKind { eBusKindUndefined = 0, eBusKindLowValueFirst = 1, eBusKindHighValueFirst = 2, eBusKindGeneric = 3 };

// "[", then "..", then "]".
bool IsBusString(std::string_view S);
// Prefix before the first "[", First and Last either side of the first ".." between "[" and "]" (control
// characters trimmed off their ends). False without both brackets.
bool GetBusPrefixAndRangeFromString(std::string_view S, std::string& Prefix, std::string& First, std::string& Last);
// Brackets "()", else "<>", else "[]"; the range split at ":" (without one, both ends are the whole range).
bool GetEdifBusPrefixAndRangeFromString(std::string_view S, std::string& Prefix, std::string& First,
                                        std::string& Last);
// DigitString := the trailing decimal digits of S, AlphaString := the rest.
void SplitStringIntoStringAndNumber(std::string_view S, std::string& AlphaString, std::string& DigitString);
void AnalyseBusString(std::string_view Id, std::string& BusPrefix, int32_t& BusIndex, int32_t& BusWidth,
                      TBusKind& BusKind, std::string& RangeString1, std::string& RangeString2,
                      int32_t& RangeValue1, int32_t& RangeValue2);
std::string GetBusPrefixFromId(std::string_view Id);  // the prefix of a numeric range, else empty
TBusKind GetBusKindFromId(std::string_view Id);
// The format with $Component, $ChannelName, $ChannelNumber, $ChannelAlpha and $Channel replaced (in that
// order, case-sensitive) by the parts of Designator = Component "_" Channel; Designator itself when it has
// no "_" or the result is empty.
std::string GetDesignatorDisplayStringFromDesignator(std::string_view Designator,
                                                     std::string_view ChannelDesignatorFormat);

}  // namespace rtl
