/*
 * Imports small pieces of HTML into a QTextDocument and checks the paragraphs, character formats,
 * links, lists and pictures that come out. Each import is one TImport, which runs the importer in
 * its constructor and then answers questions about the finished document. Most tests are tables of
 * input and expected result, with block numbers counted from 0 and including the empty paragraphs
 * the importer adds. The picture tests write their own image files to a temporary folder, and the
 * last test also draws a document to an image file.
 */
#include "manager/forms/easy_html_importer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <filesystem>

#include "rtl/colors.h"

using manager::TEasyHtmlImporter;

namespace {

// Default font: 10 points.
struct TImport {
  // The importer fills this document during construction; the helpers below only read it.
  QTextDocument doc;
  TEasyHtmlImporter importer{QFont("Sans", 10)};
  explicit TImport(const std::string& html, const std::string& pictures = "") {
    // The folder has to be set before Import, which looks the pictures up while it reads the HTML.
    importer.PictureFolder = pictures;
    importer.Import(html, doc);
  }
  // The text of each paragraph in document order, empty ones included, so the position in this
  // list is also the number to give to Block.
  std::vector<std::string> Blocks() const {
    std::vector<std::string> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) r.push_back(b.text().toStdString());
    return r;
  }
  QTextBlock Block(int n) const { return doc.findBlockByNumber(n); }
  // The format of the first fragment whose text is exactly text.
  QTextCharFormat Run(const QString& text) const {
    // Qt joins neighbouring text of equal format into one fragment, so a run can span several
    // tags: w and v around a stray closing tag are found as "wv", not one by one. Texts to look up
    // should therefore be unique in their document.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == text) return it.fragment().charFormat();
    // A missing run fails the test but returns an empty format, so the remaining checks still run.
    ADD_FAILURE() << "no run " << text.toStdString();
    return {};
  }
  int Pictures() const {
    int n = 0;
    // A picture sits in the text as a fragment with an image format, so counting those shows which
    // img tags were accepted.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) ++n;
    return n;
  }
};

using Blocks = std::vector<std::string>;

// The expected lists include the empty paragraphs that headings, tables and the end of the input
// add. Empty input gives one block because a QTextDocument is never without one, and no closing
// paragraphs follow it.
TEST(EasyHtmlImporter, Blocks) {
  struct {
    const char* html;
    Blocks blocks;
  } cases[] = {
      // One paragraph, source lines joined by one blank; then the paragraph end and its empty paragraph.
      {"Plain text\nsecond line", {"Plain text second line", "", ""}},
      {"one\n   two<b>\nthree</b>", {"one twothree", "", ""}},
      // pre keeps line breaks and leading blanks.
      {"<pre>a\n  b</pre>", {"a", "  b", "", ""}},
      {"<h1>One</h1><h2>Two</h2>", {"", "One", "", "Two", "", "", ""}},
      {"a<span class=\"HiddenStuff\">secret</span>b", {"ab", "", ""}},
      {"<head><title>t</title></head>body", {"body", "", ""}},
      {"x<br>y", {"x", "y", "", ""}},
      {"<table><tr><td>a</td><td>b</td></tr></table>", {"", "", "a\tb\t", "", ""}},
      {"<span class=\"PageSubTitleColor\">T</span>x", {"T", "x", "", ""}},
      {"<unknown attr=\"1\">u</unknown><!-- a comment -->v", {"uv", "", ""}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    TImport t(c.html);
    EXPECT_EQ(t.Blocks(), c.blocks) << c.html;
  }
}

// An entity that cannot be decoded stays as written. That covers unknown names, a missing
// semicolon, hexadecimal numbers, and numbers that are no character: 0, 1114112 (one past
// U+10FFFF) and 55296 (the first surrogate). Names are matched without regard to case.
TEST(EasyHtmlImporter, Entities) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"&#65;", "A"},
      {"&lt;&GT;&amp;&Quot;&nbsp;", "<>&\" "},
      {"&foo;", "&foo;"},
      {"&#0;&#1114112;&#55296;&#x41;&#;", "&#0;&#1114112;&#55296;&#x41;&#;"},
      {"&#8364;", "\xE2\x82\xAC"},
      {"a & b", "a & b"},
      {"&amp", "&amp"},
  };
  for (const auto& c : cases) EXPECT_EQ(TEasyHtmlImporter::DecodeEntities(c.in), c.out) << c.in;
  // The same decoding must take place during an import, so it is checked once through a whole
  // document.
  TImport t("&#65;&foo;");
  EXPECT_EQ(t.Blocks()[0], "A&foo;");
}

TEST(EasyHtmlImporter, Runs) {
  // The packed colour has red in its lowest byte, then green, then blue: 0x0080FF gives red 255,
  // green 128, blue 0.
  const QColor windowText(rtl::ColorToRGB(rtl::clWindowText) & 0xFF, (rtl::ColorToRGB(rtl::clWindowText) >> 8) & 0xFF,
                          (rtl::ColorToRGB(rtl::clWindowText) >> 16) & 0xFF);
  // The order of the pieces matters because a font size leaves its level behind. The big and small
  // runs come before the size attributes; after size 0, B would be at level 1 and 8 points instead
  // of 10.
  TImport t(
      "<i>x<b>y</b>z</i><u>w</b>v</u>"
      "<big>B</big><small>S</small><big><big>G</big></big>"
      "<font color=\"#FF8000\">o</font><font color=\"00FF00\"><font color=\"12345\">k</font></font>"
      "<font color=\"\">e</font>"
      // a size sets the level for good: closing the font gives back the size, not the level
      "<font face=\"Courier New\" size=\"5\">c</font><font size=\"x\">d</font><font size=\"0\">n</font><big>N</big>"
      "<span class=\"PageSubTitleColor\">T</span><span class='fuschia'>F</span><span class=\"DataEntryBold\">D</span>"
      "<sub>s</sub><sup>p</sup><strike>k2</strike><h2>H</h2><p class=\"H3\">P</p>");
  // The sizes fit a level that starts at 1: one big makes it 2 (10 points), two make it 3 (12
  // points), and small takes it to 0, which is drawn as level 1 (8 points). Plain text keeps the
  // 10 points of the default font.
  struct {
    const char* text;
    double points;
    bool bold, italic, underline;
    QColor color;
  } runs[] = {
      {"x", 10, false, true, false, windowText},
      {"y", 10, true, true, false, windowText},
      {"z", 10, false, true, false, windowText},   // closing b ends bold only
      {"wv", 10, false, false, true, windowText},  // an unopened </b> changes nothing
      {"o", 10, false, false, false, QColor(255, 128, 0)},
      {"k", 10, false, false, false, QColor(0, 255, 0)},  // not six digits: the colour stays
      {"e", 10, false, false, false, QColor(0, 0, 0)},    // empty: black
      {"c", 18, false, false, false, windowText},
      {"d", 8, false, false, false, windowText},   // not a number: level 1
      {"n", 48, false, false, false, windowText},  // level 0 has no size of its own
      {"N", 8, false, false, false, windowText},   // level 0 + 1
      {"B", 10, false, false, false, windowText},
      {"S", 8, false, false, false, windowText},  // level 0, at least 1
      {"G", 12, false, false, false, windowText},
      {"T", 10, true, false, false, QColor(0, 0, 128)},
      {"F", 10, false, false, false, QColor(255, 0, 255)},
      {"D", 10, true, false, false, windowText},
      {"H", 18, true, false, false, windowText},  // h2 is 18 points
      {"P", 14, true, false, false, windowText},
  };
  for (const auto& r : runs) {
    QTextCharFormat f = t.Run(r.text);
    EXPECT_EQ(f.fontPointSize(), r.points) << r.text;
    EXPECT_EQ(f.fontWeight() == QFont::Bold, r.bold) << r.text;
    EXPECT_EQ(f.fontItalic(), r.italic) << r.text;
    EXPECT_EQ(f.fontUnderline(), r.underline) << r.text;
    EXPECT_EQ(f.foreground().color(), r.color) << r.text;
  }
  EXPECT_EQ(t.Run("c").fontFamilies().toStringList(), QStringList{"Courier New"});
  EXPECT_EQ(t.Run("D").fontFamilies().toStringList(), QStringList{"Courier New"});
  EXPECT_EQ(t.Run("s").verticalAlignment(), QTextCharFormat::AlignSubScript);
  EXPECT_EQ(t.Run("p").verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_TRUE(t.Run("k2").fontStrikeOut());
  // Sizes do not fall as the heading number rises: h1 is smaller than the 18 points of h2.
  TImport h1("<h1>One</h1>");
  EXPECT_EQ(h1.Run("One").fontPointSize(), 12);  // h1 is 12 points
}

// The address normally comes from href, quoted or not, but the page named in an onclick jump
// replaces it, as M shows. The link colour is the highlight colour until a body tag sets another,
// so L has to stand before the body tag and G after it.
TEST(EasyHtmlImporter, Links) {
  const rtl::TColor hl = rtl::ColorToRGB(rtl::clHighlight);
  TImport t(
      "<a href=\"x.htm\">L</a>n<a href=\"#\" onclick=\"jump('topic.htm')\" style=\"s\">M</a>"
      "<body link=\"00FF00\"><a href=x>G</a>");
  QTextCharFormat l = t.Run("L");
  EXPECT_TRUE(l.isAnchor());
  EXPECT_EQ(l.anchorHref(), "x.htm");
  EXPECT_TRUE(l.fontUnderline());
  EXPECT_EQ(l.foreground().color(), QColor(hl & 0xFF, (hl >> 8) & 0xFF, (hl >> 16) & 0xFF));
  // Text after the closing tag must not go on being part of the link.
  EXPECT_FALSE(t.Run("n").isAnchor());
  EXPECT_EQ(t.Run("M").anchorHref(), "topic.htm");
  EXPECT_EQ(t.Run("G").foreground().color(), QColor(0, 255, 0));
}

TEST(EasyHtmlImporter, ParagraphsAndLists) {
  // Alignment names are matched without regard to case, and justify falls back to left. Each
  // paragraph is preceded by an empty one, so c, r and j are blocks 2, 4 and 6.
  TImport p("<p align=\"center\">c</p><p align=\"Right\">r</p><p align=\"justify\">j</p>");
  EXPECT_EQ(p.Blocks(), (Blocks{"", "", "c", "", "r", "", "j", "", ""}));
  EXPECT_EQ(p.Block(1).blockFormat().alignment(), Qt::AlignHCenter);  // the empty paragraph takes it too
  EXPECT_EQ(p.Block(2).blockFormat().alignment(), Qt::AlignHCenter);
  EXPECT_EQ(p.Block(4).blockFormat().alignment(), Qt::AlignRight);
  EXPECT_EQ(p.Block(6).blockFormat().alignment(), Qt::AlignLeft);

  // Each item's text ends in a blank, which the expected blocks keep.
  TImport l("<ol><li>A</li><li>B</li></ol><ul><li>C</li></ul>after<ol><li>D</li></ol>");
  // No empty paragraph between items; one after the list.
  EXPECT_EQ(l.Blocks(), (Blocks{"", "A ", "B ", "C ", "", "after", "D ", "", ""}));
  struct {
    int block;
    QTextListFormat::Style style;  // 0: not in a list
    const char* number;
  } items[] = {
      {0, QTextListFormat::Style(0), ""},      {1, QTextListFormat::ListDecimal, "1."},
      {2, QTextListFormat::ListDecimal, "2."}, {3, QTextListFormat::ListDisc, ""},
      {4, QTextListFormat::Style(0), ""},      {5, QTextListFormat::Style(0), ""},
      {6, QTextListFormat::ListDecimal, "1."},  // a list of its own counts from 1
      {7, QTextListFormat::Style(0), ""},
  };
  for (const auto& i : items) {
    QTextBlock b = l.Block(i.block);
    QTextList* list = b.textList();
    // Qt's list styles are negative numbers, so 0 is free to mean that the block is in no list.
    // The loop moves on here because there is no list to ask for a style or number.
    if (i.style == 0) {
      EXPECT_EQ(list, nullptr) << i.block;
      continue;
    }
    ASSERT_NE(list, nullptr) << i.block;
    EXPECT_EQ(list->format().style(), i.style) << i.block;
    if (i.style == QTextListFormat::ListDecimal) {
      // Qt works out the number from the item's place in its own list, so D showing "1." proves
      // that the second ordered list was not joined to the first. Bullets have no number to
      // compare.
      EXPECT_EQ(list->itemText(b).toStdString(), i.number) << i.block;
    }
  }
  // The empty paragraph after the list has the current format (its "marker").
  TImport m("<ul><li>A</li></ul><font size=\"4\">x</font>");
  EXPECT_EQ(m.Blocks(), (Blocks{"", "A ", "", "x", "", ""}));
  EXPECT_EQ(m.Block(2).charFormat().fontPointSize(), 14);
}

// A picture is taken only by a relative path that stays in the product folder. A path with ".." is
// refused even where it would lead back inside, as sub/../pic.png does, while a backslash is
// accepted as a separator.
TEST(EasyHtmlImporter, PicturesOnlyFromTheProductFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path root = dir.path().toStdString();
  std::filesystem::create_directories(root / "product" / "sub");
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString((root / "product" / "pic.png").string())));
  ASSERT_TRUE(image.save(QString::fromStdString((root / "product" / "sub" / "pic2.png").string())));
  ASSERT_TRUE(image.save(QString::fromStdString((root / "outside.png").string())));
  // The link's own path lies in the product folder and only its target does not, so this case
  // needs a check that follows links.
  std::filesystem::create_symlink(root / "outside.png", root / "product" / "link.png");
  const std::string product = (root / "product").string();
  struct {
    std::string html;
    int pictures;
  } cases[] = {
      {"<img src=\"pic.png\">", 1},
      {"<img src=\"sub\\pic2.png\" width=\"8\" height=\"6\">", 1},
      {"<img src=\"" + (root / "product" / "pic.png").string() + "\">", 0},  // absolute
      {"<img src=\"file:pic.png\">", 0},
      {"<img src=\"http://example.invalid/pic.png\">", 0},
      {"<img src=\"../outside.png\">", 0},
      {"<img src=\"sub/../pic.png\">", 0},
      {"<img src=\"link.png\">", 0},  // leads outside
      {"<img src=\"missing.png\">", 0},
      {"<img>", 0},
  };
  for (const auto& c : cases) {
    TImport t(c.html, product);
    EXPECT_EQ(t.Pictures(), c.pictures) << c.html;
  }
  // With only a width given, the height stays unset and is not worked out from the 4 by 3 picture.
  TImport sized("<img src=\"sub/pic2.png\" width=\"8\">", product);
  for (auto it = sized.Block(0).begin(); !it.atEnd(); ++it) {
    QTextImageFormat f = it.fragment().charFormat().toImageFormat();
    EXPECT_EQ(f.width(), 8);
    EXPECT_FALSE(f.hasProperty(QTextFormat::ImageHeight));
  }
  TImport none("<img src=\"pic.png\">");  // no product folder: no pictures
  EXPECT_EQ(none.Pictures(), 0);
}

// Draws a typical option description to a file that can be looked at. Apart from the picture
// count, the look of the result is not compared with anything.
TEST(EasyHtmlImporter, Screenshot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(48, 24, QImage::Format_RGB32);
  picture.fill(QColor(40, 110, 190));
  ASSERT_TRUE(picture.save(dir.filePath("chip.png")));
  TImport t(
      "<span class=\"PageSubTitleColor\">Optimization level</span>\n"
      "<p>Sets how hard the compiler works on\nthe generated code. <b>-O2</b> is the usual choice.</p>\n"
      "<ol><li>None: <span class=\"code\">-O0</span></li><li>Size: <i>-Os</i></li>"
      "<li>Speed: <font color=\"#C00000\">-O3</font></li></ol>\n"
      "<p align=\"center\"><img src=\"chip.png\"></p>See <a href=\"gcc.htm\">the compiler manual</a>.",
      dir.path().toStdString());
  // The width has to be set first, since the line wrapping decides the height read on the next
  // line.
  t.doc.setTextWidth(360);
  // The cast drops the fraction, so one row is added to keep the last line whole: a height of
  // 200.6 gives 201 rows.
  QImage image(360, static_cast<int>(t.doc.size().height()) + 1, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is filled before the text is drawn over it.
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is saved.
    QPainter p(&image);
    t.doc.drawContents(&p);
  }
  // The picture goes to the build folder because the temporary one is deleted when the test ends.
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + "/option-description.png"));
  EXPECT_EQ(t.Pictures(), 1);
}

}  // namespace
