#pragma once
// Web addresses (building, percent-encoding and decoding) and mail with attachments, which opens the
// desktop's mail composer filled in for the user to send.

#include <string>
#include <vector>

namespace rtl {

// Protocol + "://" (when given), Target, then "?" + Parameters (when given).
std::string BuildURL(const std::string& Protocol, const std::string& Target, const std::string& Parameters);
// Blank, < > " # % { } | ^ ~ [ ] ` ; ? @ = & + * / and every byte below 32 or above 126 become "%" and two
// upper-case hexadecimal digits.
std::string URLEncode(const std::string& psSrc);
// "+" is a blank; "%" with two hexadecimal digits gives that byte (1 to 255); any other escape, "%00"
// and a "%" near the end are dropped with the characters they take.
std::string URLDecode(const std::string& psSrc);

// Opens the mail composer (xdg-email) with the address, subject, text and one attachment per non-empty
// entry; the user sends it. An empty address, or one beginning with "-", opens nothing.
void SendEmail(const std::string& AnAddress, const std::string& ASubject, const std::string& AMessageBody,
               const std::vector<std::string>& AttachedFiles);

}  // namespace rtl
