#pragma once
// TEasyHtmlImporter: turns an option's tool tip (HTML in the style of the host's help pages) into a
// QTextDocument through QTextCursor: runs with font, size, colour and style, paragraphs with alignment
// and list numbering, links and pictures. A stack of format records, one per open known tag, gives each
// closing tag back the format that held before it. Paragraph settings (alignment, numbering) belong to
// the importer; each paragraph takes them as it starts.
//
// Pictures come only from PictureFolder (the toolchain product's folder): a src that is absolute, has a
// scheme or a ".." part, or leads (links followed) outside the folder is refused; nothing is fetched.

#include <QColor>
#include <QFont>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "manager/html_tokenizer.h"

class QTextDocument;
class QTextCursor;
class QTextList;
class QTextCharFormat;

namespace manager {

class TEasyHtmlImporter {
 public:
  explicit TEasyHtmlImporter(const QFont& defaultFont);
  ~TEasyHtmlImporter();

  std::string PictureFolder;

  // Replaces the document's contents with the converted text; an empty text leaves it empty.
  void Import(std::string_view html, QTextDocument& document);

  // HTML font-size level and heading number to points.
  static int SizeLevelPoints(int level);
  static int HeadingPoints(int heading);
  // Six hexadecimal digits (optionally after "#") as red, green, blue; empty is black; anything else false.
  static bool ParseColor(std::string_view value, QColor& color);
  // Entities: nbsp, lt, gt, amp, quot (case ignored) and &#N; with a valid code point; others stay.
  static std::string DecodeEntities(std::string_view text);

 private:
  struct TFormatRecord {
    int Tag = -1;
    QString Family;
    double Points = 10;
    QColor Color = Qt::black;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int VerticalAlignment = 0;  // QTextCharFormat::VerticalAlignment
  };

  TFormatRecord& Top();
  QTextCharFormat CharFormat();
  void OpenTag(int code, const THtmlToken& tag);
  void CloseTag(int code);
  void HandleClass(std::string value);
  void Heading(int points);
  void AddText(const std::string& text);
  void AddPicture(const THtmlToken& tag);
  void LineBreak();
  void ParagraphEnd();
  void StartParagraph();
  void SetSizeLevel(int level, bool atLeastOne);

  QFont FDefaultFont;
  QTextDocument* FDocument = nullptr;
  QTextCursor* FCursor = nullptr;
  TFormatRecord FBase;
  std::vector<TFormatRecord> FStack;
  QColor FLinkColor;
  int FSizeLevel = 1;
  std::vector<int> FListKinds;
  bool FPendingParagraph = false;
  bool FHeadingDone = false;
  std::string FLink;
  std::string FCurrentClass;
  int FPreDepth = 0;
  std::string FSkipUntil;  // a tag name: tokens are skipped up to the next tag of that name
  // Paragraph settings
  Qt::Alignment FAlignment = Qt::AlignLeft;
  int FNumbering = 0;  // 0 none, 1 bullets, 2 numbers
  // The list that numbered paragraphs join, one per open ol or ul (counting from 1), and one for items
  // outside any.
  std::vector<QTextList*> FLists;
  QTextList* FLooseList = nullptr;
  int FPictureCount = 0;
};

}  // namespace manager
