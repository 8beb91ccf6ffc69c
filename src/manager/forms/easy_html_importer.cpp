/*
 * Walks the tokens of an HTML text once and writes them into a QTextDocument through one cursor.
 * Import resets the parsing state, then sends tags to OpenTag and CloseTag and text to AddText. An
 * opening tag pushes a copy of the current format record and changes that copy; AddText reads the
 * top record through CharFormat. Breaks asked for by p, li, tr and the end of a list are only
 * noted in FPendingParagraph and carried out by the next text or picture, while br and headings
 * break at once. FCursor and FDocument are set only while Import runs, so the writing methods
 * depend on it.
 */
#include "manager/forms/easy_html_importer.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "classlib/sysutils.h"
#include "classlib/utf16.h"
#include "rtl/colors.h"

namespace manager {

namespace {

// Tag codes, in the order of the table of handled tags.
// clang-format off
enum {
  // The values index kTags, so a new tag must go in at the same place in both. tgH1 to tgH6 must
  // stay consecutive, because OpenTag computes the heading number from the distance to tgH1.
  tgA, tgB, tgBig, tgBody, tgBr, tgEm, tgFont, tgH1, tgH2, tgH3, tgH4, tgH5, tgH6, tgHead, tgHtml, tgI, tgImg,
  tgLi, tgOl, tgP, tgPre, tgSmall, tgSpan, tgStrike, tgStrong, tgSub, tgSup, tgTable, tgTd, tgTitle, tgTr, tgU, tgUl
};
// clang-format on
const char* const kTags[] = {"a",    "b",      "big",    "body", "br",  "em",    "font", "h1",    "h2", "h3",  "h4",
                             "h5",   "h6",     "head",   "html", "i",   "img",   "li",   "ol",    "p",  "pre", "small",
                             "span", "strike", "strong", "sub",  "sup", "table", "td",   "title", "tr", "u",   "ul"};

// Gives the index in kTags, or -1 for a tag that is not handled. A leading '<' is dropped first,
// so "<br" and "br" both give tgBr.
int TagCode(std::string name) {
  name = classlib::Trim(name);
  if (!name.empty() && name[0] == '<') name.erase(0, 1);
  for (int i = 0; i < static_cast<int>(std::size(kTags)); ++i)
    if (classlib::SameText(name, kTags[i])) return i;
  return -1;
}

// ColorToRGB first turns system colours such as clWindowText into real ones. A TColor has red in
// its lowest byte: 0x0080FF gives red 255, green 128, blue 0.
QColor FromTColor(rtl::TColor c) {
  const rtl::TColor rgb = rtl::ColorToRGB(c);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Drops quotes anywhere in the text, not only at its ends. Trimming comes first, so blanks inside
// the quotes stay.
std::string Unquoted(std::string s) {
  s = classlib::Trim(s);
  std::string r;
  for (char c : s)
    if (c != '"' && c != '\'') r += c;
  return r;
}

}  // namespace

TEasyHtmlImporter::TEasyHtmlImporter(const QFont& defaultFont) : FDefaultFont(defaultFont) {}
TEasyHtmlImporter::~TEasyHtmlImporter() = default;

// A font tag can pass -1 here directly; it gets the same 8 points as level 1. Levels above 7 all
// give 48, so nested big tags stop growing there.
int TEasyHtmlImporter::SizeLevelPoints(int level) {
  switch (level) {
    case 1:
    case -1:
      return 8;
    case 2:
      return 10;
    case 3:
      return 12;
    case 4:
      return 14;
    case 5:
      return 18;
    case 6:
      return 24;
    case 7:
      return 36;
    default:
      return 48;
  }
}

// Headings 1 and 4 share the default of 12 points.
int TEasyHtmlImporter::HeadingPoints(int heading) {
  switch (heading) {
    case 2:
      return 18;
    case 3:
      return 14;
    case 5:
      return 10;
    case 6:
      return 8;
    default:
      return 12;
  }
}

// Leaves color untouched when it returns false. OpenTag ignores the result and relies on this: a
// font tag with a colour name keeps the inherited colour. "#FF8000" gives 255, 128, 0.
bool TEasyHtmlImporter::ParseColor(std::string_view value, QColor& color) {
  if (value.empty()) {
    color = Qt::black;
    return true;
  }
  if (value[0] == '#') value.remove_prefix(1);
  // With exactly six hexadecimal digits checked here, from_chars below cannot fail or stop early
  // on a pair. Short forms such as "#F80" are refused.
  if (value.size() != 6 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  int rgb[3] = {};
  for (size_t i = 0; i < 3; ++i) std::from_chars(value.data() + 2 * i, value.data() + 2 * i + 2, rgb[i], 16);
  color = QColor(rgb[0], rgb[1], rgb[2]);
  return true;
}

// Makes one pass and does not rescan what it has written, so "&amp;lt;" becomes the text "&lt;"
// and not "<".
std::string TEasyHtmlImporter::DecodeEntities(std::string_view text) {
  static const struct {
    const char* name;
    const char* text;
  } kNamed[] = {{"nbsp", " "}, {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}};
  std::string out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t amp = text.find('&', p);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(p, amp - p));
    // Only the '&' is passed for now, so after a failed entity the scan resumes right behind it.
    // In "&x &lt;" the first name reads "x &lt" and fails, its '&' is kept, and "&lt;" is still
    // decoded on the next round.
    p = amp + 1;
    const size_t semi = text.find(';', p);
    if (semi == std::string_view::npos) {
      out += '&';
      continue;
    }
    const std::string_view name = text.substr(p, semi - p);
    std::string decoded;
    for (const auto& n : kNamed)
      if (classlib::SameText(name, n.name)) decoded = n.text;
    // A '#' and at most seven digits: enough for the largest code point, 1114111, and too few for
    // code to overflow.
    if (decoded.empty() && name.size() >= 2 && name.size() <= 8 && name[0] == '#') {
      char32_t code = 0;
      bool digits = true;
      for (char c : name.substr(1)) {
        if (c < '0' || c > '9') digits = false;
        code = code * 10 + static_cast<char32_t>(c - '0');
      }
      if (digits && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        std::u16string u;
        // Beyond 0xFFFF UTF-16 needs a surrogate pair: 128512 (0x1F600) leaves 0xF600, which
        // splits into 0xD83D and 0xDE00.
        if (code >= 0x10000) {
          u += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
          u += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
          u += static_cast<char16_t>(code);
        }
        decoded = classlib::Utf16ToUtf8(u);
      }
    }
    if (decoded.empty()) {
      out += '&';  // stays as written
      continue;
    }
    out += decoded;
    p = semi + 1;
  }
  if (p < text.size()) out.append(text.substr(p));
  return out;
}

// The reference points into FStack, so it must not be kept across a push or an erase. With no tag
// open, changes go to FBase, which Import rebuilds for each text.
TEasyHtmlImporter::TFormatRecord& TEasyHtmlImporter::Top() { return FStack.empty() ? FBase : FStack.back(); }

QTextCharFormat TEasyHtmlImporter::CharFormat() {
  const TFormatRecord& r = Top();
  QTextCharFormat f;
  f.setFontFamilies({r.Family});
  f.setFontPointSize(r.Points);
  f.setForeground(r.Color);
  f.setFontWeight(r.Bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(r.Italic);
  f.setFontUnderline(r.Underline);
  f.setFontStrikeOut(r.Strike);
  f.setVerticalAlignment(static_cast<QTextCharFormat::VerticalAlignment>(r.VerticalAlignment));
  // The link lives outside the format records: each run written before the closing a tag becomes
  // part of the anchor, whatever tags open in between.
  if (!FLink.empty()) {
    f.setAnchor(true);
    f.setAnchorHref(QString::fromStdString(FLink));
  }
  return f;
}

// Gives the block under the cursor the importer's alignment and, when FNumbering is set, a place
// in a list. The block must already exist; LineBreak creates it first.
void TEasyHtmlImporter::StartParagraph() {
  QTextBlockFormat bf;
  bf.setAlignment(FAlignment);
  FCursor->setBlockFormat(bf);
  if (FNumbering == 0) return;
  // A reference to the slot, so that the list created below is stored for the next item of the
  // same ol or ul. A list of the other style is not joined but replaced in the slot.
  QTextList*& list = FLists.empty() ? FLooseList : FLists.back();
  if (list && list->format().style() != (FNumbering == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc))
    list = nullptr;
  if (list) {
    list->add(FCursor->block());
    return;
  }
  QTextListFormat lf;
  lf.setStyle(FNumbering == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
  // The indent is the nesting depth: an item in a list within a list gets 2, which at the indent
  // width of 24 is 48 pixels. Items outside any list get 1.
  lf.setIndent(std::max<int>(1, static_cast<int>(FLists.size())));
  list = FCursor->createList(lf);
}

void TEasyHtmlImporter::LineBreak() {
  // Passes empty formats because insertBlock without arguments would carry over the previous
  // block's format, including its list.
  FCursor->insertBlock(QTextBlockFormat(), QTextCharFormat());
  StartParagraph();
}

// Ends the current paragraph. A numbered one gets a single break, so list items follow each other
// closely; otherwise a second break leaves an empty paragraph between the two.
void TEasyHtmlImporter::ParagraphEnd() {
  const bool numbered = FNumbering != 0;
  LineBreak();
  FPendingParagraph = false;
  if (!numbered) {
    // The empty paragraph between paragraphs; its marker gives it the height of the current format.
    if (!FHeadingDone) FCursor->setBlockCharFormat(CharFormat());
    LineBreak();
  }
  FHeadingDone = false;
}

void TEasyHtmlImporter::AddText(const std::string& text) {
  // Waiting for text lets the tags after p or li finish their settings before the block starts,
  // and makes several requests in a row, such as a p inside a tr, give one break.
  if (FPendingParagraph) ParagraphEnd();
  FCursor->insertText(QString::fromStdString(DecodeEntities(text)), CharFormat());
}

// FSizeLevel keeps the unclamped level so that closing tags can count back exactly. From level 1,
// small stores 0 but shows the 8 points of level 1, and its closing tag returns to 1.
void TEasyHtmlImporter::SetSizeLevel(int level, bool atLeastOne) {
  FSizeLevel = level;
  Top().Points = SizeLevelPoints(atLeastOne ? std::max(1, level) : level);
}

// The break comes at once, without waiting for text. Bold and size go into the record of the tag
// being opened, so they end with it.
void TEasyHtmlImporter::Heading(int points) {
  LineBreak();
  Top().Bold = true;
  Top().Points = points;
}

// Runs after OpenTag has pushed the tag's record, so format changes through Top last until that
// tag closes. Unknown classes change only FCurrentClass, which CloseTag reads for spans.
void TEasyHtmlImporter::HandleClass(std::string value) {
  value = Unquoted(std::move(value));
  FCurrentClass = value;
  auto is = [&](const char* name) { return classlib::SameText(value, name); };
  if (value.size() == 2 && (value[0] == 'H' || value[0] == 'h') && value[1] >= '1' && value[1] <= '6') {
    Heading(HeadingPoints(value[1] - '0'));
    // Keeps the next ParagraphEnd from giving the empty paragraph the height of the heading's
    // font.
    FHeadingDone = true;
  } else if (is("HiddenStuff")) {
    // Import drops the tokens up to the next span tag, opening or closing, and then handles that
    // tag normally, so a closing one still removes this span's record.
    FSkipUntil = "span";
  } else if (is("BoldHighlight")) {
    Top().Bold = true;
  } else if (is("DataEntryBold")) {
    Top().Bold = true;
    Top().Family = "Courier New";
  } else if (is("DataEntry") || is("code")) {
    Top().Family = "Courier New";
  } else if (is("PageSubTitleColor") || is("SectionHighlight")) {
    Top().Bold = true;
    Top().Color = QColor(0, 0, 128);
    Top().Points = 10;
    FHeadingDone = true;
  } else if (is("fuschia")) {
    Top().Color = QColor(255, 0, 255);
  }
}

void TEasyHtmlImporter::AddPicture(const THtmlToken& tag) {
  const THtmlAttribute* src = tag.Attribute("src");
  const THtmlAttribute* w = tag.Attribute("width");
  const THtmlAttribute* h = tag.Attribute("height");
  const int width = w ? classlib::StrToIntDef(w->Value, -1) : -1;
  const int height = h ? classlib::StrToIntDef(h->Value, -1) : -1;
  // Without a folder no picture is loaded at all. From here on each refusal returns before the
  // document or the pending paragraph is touched.
  if (!src || PictureFolder.empty()) return;
  std::string name = Unquoted(src->Value);
  for (char& c : name)
    if (c == '\\') c = '/';
  // Backslashes are slashes by now, so one test finds absolute names; a colon marks a scheme or a
  // drive letter.
  if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos) return;
  // Looks at whole path parts: "a/../b" is refused at its second part, while "..a" is an ordinary
  // name.
  for (size_t p = 0; p <= name.size();) {
    const size_t end = std::min(name.find('/', p), name.size());
    if (name.compare(p, end - p, "..") == 0 && end - p == 2) return;
    p = end + 1;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(PictureFolder, ec);
  if (ec) return;
  // canonical resolves links and fails for a file that does not exist, so the comparison below
  // sees the real location.
  const std::filesystem::path file = std::filesystem::canonical(folder / name, ec);
  if (ec) return;
  // The added slash makes the prefix end at a folder boundary; otherwise "/pics-old/x.png" would
  // match the root "/pics".
  const std::string f = file.string(), root = folder.string() + "/";
  if (f.compare(0, root.size(), root) != 0) return;
  QImage image(QString::fromStdString(f));
  if (image.isNull()) return;
  if (FPendingParagraph) ParagraphEnd();
  // The counter is not reset by Import, so one importer does not use a key twice. The image format
  // must carry the same key as the resource, or the document cannot find the picture.
  const QString key = QStringLiteral("quill-picture:%1").arg(++FPictureCount);
  FDocument->addResource(QTextDocument::ImageResource, QUrl(key), image);
  QTextImageFormat format;
  format.setName(key);
  if (width != -1) format.setWidth(width);
  if (height != -1) format.setHeight(height);
  FCursor->insertImage(format);
}

void TEasyHtmlImporter::OpenTag(int code, const THtmlToken& tag) {
  // A copy of the current format, so the new tag inherits all it does not set itself.
  TFormatRecord record = Top();
  record.Tag = code;
  FStack.push_back(record);
  TFormatRecord& top = FStack.back();
  auto classAttribute = [&] {
    if (const THtmlAttribute* c = tag.Attribute("class")) HandleClass(c->Value);
  };
  switch (code) {
    case tgA:
      top.Color = FLinkColor;
      top.Underline = true;
      // The last matching attribute wins. For onclick the link is the text between the first two
      // single quotes: show('a.htm') gives a.htm.
      for (const THtmlAttribute& a : tag.Attributes) {
        if (classlib::SameText(a.Name, "href")) {
          FLink = Unquoted(a.Value);
        } else if (classlib::SameText(a.Name, "onclick")) {
          const size_t open = a.Value.find('\'');
          const size_t close = open == std::string::npos ? open : a.Value.find('\'', open + 1);
          if (close != std::string::npos) FLink = a.Value.substr(open + 1, close - open - 1);
        }
      }
      break;
    case tgB:
    case tgStrong:
      top.Bold = true;
      break;
    case tgBig:
      SetSizeLevel(FSizeLevel + 1, true);
      break;
    case tgBody:
      if (const THtmlAttribute* link = tag.Attribute("link")) ParseColor(link->Value, FLinkColor);
      break;
    case tgBr:
      LineBreak();
      break;
    case tgEm:
    case tgI:
      top.Italic = true;
      break;
    case tgFont:
      if (const THtmlAttribute* c = tag.Attribute("color")) ParseColor(c->Value, top.Color);
      if (const THtmlAttribute* face = tag.Attribute("face")) top.Family = QString::fromStdString(face->Value);
      if (const THtmlAttribute* size = tag.Attribute("size"))
        SetSizeLevel(classlib::StrToIntDef(size->Value, 1), false);
      break;
    case tgH1:
    case tgH2:
    case tgH3:
    case tgH4:
    case tgH5:
    case tgH6:
      Heading(HeadingPoints(code - tgH1 + 1));
      break;
    case tgHead:
      FSkipUntil = "head";
      break;
    case tgImg:
      AddPicture(tag);
      break;
    case tgLi:
      // The marker is made when the item's paragraph starts, so the kind is only noted here. An li
      // outside any list counts as a bullet.
      FPendingParagraph = true;
      FNumbering = FListKinds.empty() ? 1 : FListKinds.back();
      break;
    case tgOl:
    case tgUl:
      // FListKinds and FLists grow and shrink together. The list itself stays null until
      // StartParagraph meets the first item.
      FListKinds.push_back(code == tgOl ? 2 : 1);
      FLists.push_back(nullptr);
      break;
    case tgP:
      FPendingParagraph = true;
      // Each p starts from left again, so an earlier align does not carry over.
      FAlignment = Qt::AlignLeft;
      if (const THtmlAttribute* align = tag.Attribute("align")) {
        if (classlib::SameText(align->Value, "RIGHT")) FAlignment = Qt::AlignRight;
        if (classlib::SameText(align->Value, "CENTER")) FAlignment = Qt::AlignHCenter;
      }
      classAttribute();
      break;
    case tgPre:
      ++FPreDepth;
      break;
    case tgSmall:
      SetSizeLevel(FSizeLevel - 1, true);
      break;
    case tgSpan:
      classAttribute();
      break;
    case tgStrike:
      top.Strike = true;
      break;
    case tgSub:
      top.VerticalAlignment = QTextCharFormat::AlignSubScript;
      break;
    case tgSup:
      top.VerticalAlignment = QTextCharFormat::AlignSuperScript;
      break;
    case tgTr:
      // Tables are flattened: a row becomes a paragraph, and each closing td adds a tab.
      FPendingParagraph = true;
      break;
    case tgU:
      top.Underline = true;
      break;
    default:
      break;  // html, table, td, title
  }
}

void TEasyHtmlImporter::CloseTag(int code) {
  for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
    if (it->Tag == code) {
      // base() of a reverse iterator points one element further on, so next(it).base() is the
      // found record itself. The switch below runs even when no record was found, so its cases
      // must cope with stray closing tags.
      FStack.erase(std::next(it).base());
      break;
    }
  switch (code) {
    case tgA:
      FLink.clear();
      break;
    case tgBig:
      --FSizeLevel;
      break;
    case tgBody:
    case tgH1:
    case tgH2:
    case tgH3:
    case tgH4:
    case tgH5:
    case tgH6:
      LineBreak();
      break;
    case tgLi:
      // Also carries out a pending paragraph, so an empty item still gets its marker. It must come
      // before the numbering is cleared.
      AddText(" ");
      FNumbering = 0;
      break;
    case tgOl:
    case tgUl:
      if (!FListKinds.empty()) {
        FListKinds.pop_back();
        FLists.pop_back();
      }
      FPendingParagraph = true;
      FNumbering = 0;
      break;
    case tgPre:
      FPreDepth = std::max(0, FPreDepth - 1);
      break;
    case tgSmall:
      ++FSizeLevel;
      break;
    case tgSpan:
      if (classlib::SameText(FCurrentClass, "PageSubTitleColor")) LineBreak();
      break;
    case tgTd:
      AddText("\t");
      break;
    default:
      break;
  }
}

void TEasyHtmlImporter::Import(std::string_view html, QTextDocument& document) {
  document.clear();
  if (html.empty()) return;
  QTextCursor cursor(&document);
  FDocument = &document;
  FCursor = &cursor;
  document.setIndentWidth(24);
  FBase = TFormatRecord();
  FBase.Family = FDefaultFont.family();
  // pointSizeF is -1 for a font sized in pixels; 10 points then stand in.
  FBase.Points = FDefaultFont.pointSizeF() > 0 ? FDefaultFont.pointSizeF() : 10;
  FBase.Color = FromTColor(rtl::clWindowText);
  FStack.clear();
  FListKinds.clear();
  // The lists belonged to the old contents, which clear() has removed, so their pointers must not
  // be used again.
  FLists.clear();
  FLooseList = nullptr;
  FSizeLevel = 1;
  FPendingParagraph = false;
  FHeadingDone = false;
  FLink.clear();
  FCurrentClass.clear();
  FPreDepth = 0;
  FSkipUntil.clear();
  FLinkColor = FromTColor(rtl::clHighlight);
  FAlignment = Qt::AlignLeft;
  FNumbering = 0;
  // A cleared document already has one block; this gives it the initial settings without adding
  // another.
  StartParagraph();

  const std::vector<THtmlToken> tokens = TokenizeHtml(html);
  const THtmlToken* previous = nullptr;
  for (const THtmlToken& token : tokens) {
    if (!FSkipUntil.empty()) {
      if (token.Kind != THtmlToken::htTag || !classlib::SameText(token.Text, FSkipUntil)) continue;
      FSkipUntil.clear();
    }
    if (token.Kind == THtmlToken::htTag) {
      // Set before the unknown-tag test, so an unhandled tag also separates two text runs.
      previous = &token;
      const int code = TagCode(token.Text);
      if (code < 0) continue;
      if (token.Closing)
        CloseTag(code);
      else
        OpenTag(code, token);
      continue;
    }
    std::string text = token.Text;
    // Only text directly following text is joined: "one" and "  two" on the next line give "one
    // two". Inside pre the line break is kept instead.
    if (previous && previous->Kind == THtmlToken::htText && previous->Line != token.Line) {
      // A text run that begins a new source line.
      if (FPreDepth > 0)
        LineBreak();
      else
        text = " " + classlib::TrimLeft(text);
    }
    AddText(text);
    // The item has its marker now; a br later in the same li must not start another one.
    FNumbering = 0;
    previous = &token;
  }
  ParagraphEnd();
  FCursor = nullptr;
  FDocument = nullptr;
}

}  // namespace manager
