#include "controls/host_fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstring>

#include "../rtl/helper/host_in_process.h"
#include "controls/server_dialog.h"
#include "controls/xp_buttons.h"

using namespace controls;

namespace {

TEST(HostFonts, TheRecordOfAFont) {
  QFont bold("Liberation Sans");
  bold.setPointSize(9);
  bold.setBold(true);
  bold.setItalic(true);
  rtl::TLogFont r = LogFontFromFont(bold);
  // 9 * 96 / 72 = 12 pixels; the minus sign marks a character height, not a cell height.
  EXPECT_EQ(r.lfHeight, -12);  // 9 points at 96 dots per inch
  EXPECT_EQ(r.lfWidth, 0);
  EXPECT_EQ(r.lfWeight, 700);
  EXPECT_EQ(r.lfItalic, 1);
  EXPECT_EQ(r.lfUnderline, 0);
  EXPECT_EQ(r.lfStrikeOut, 0);
  EXPECT_EQ(r.lfCharSet, 1);
  EXPECT_STREQ(r.lfFaceName, "Liberation Sans");

  QFont fixed("Mono");
  fixed.setPixelSize(15);
  fixed.setFixedPitch(true);
  fixed.setUnderline(true);
  fixed.setStrikeOut(true);
  r = LogFontFromFont(fixed);
  EXPECT_EQ(r.lfHeight, -15);
  EXPECT_EQ(r.lfWeight, 400);
  EXPECT_EQ(r.lfUnderline, 1);
  EXPECT_EQ(r.lfStrikeOut, 1);
  // The pitch sits in the low two bits, so the family bits above them are masked off.
  EXPECT_EQ(r.lfPitchAndFamily & 3, 1);

  // A long face keeps 31 bytes and no broken character: 30 ASCII bytes and a two-byte letter make 32.
  std::string face(30, 'a');
  face.append("\xC3\xA9");
  QFont longName(QString::fromStdString(face));
  r = LogFontFromFont(longName);
  // A cut at byte 31 would keep half of the two-byte letter, so the whole letter is dropped.
  EXPECT_EQ(std::string(r.lfFaceName), std::string(30, 'a'));
  EXPECT_EQ(r.lfFaceName[31], '\0');

  // Back from a record: what the host changed is taken; an unchanged height keeps the point size.
  rtl::TLogFont before = LogFontFromFont(bold), after = before;
  std::strcpy(after.lfFaceName, "Other Face");
  after.lfWeight = 400;
  after.lfItalic = 0;
  // The result starts from the font given last and takes over what differs between the two
  // records.
  QFont back = FontFromLogFont(after, before, bold);
  EXPECT_EQ(back.family(), "Other Face");
  EXPECT_EQ(back.pointSize(), 9);
  EXPECT_FALSE(back.bold());
  EXPECT_FALSE(back.italic());
  after.lfHeight = -20;
  EXPECT_EQ(FontFromLogFont(after, before, bold).pixelSize(), 20);
}

TEST(HostFonts, TheStandInHostsFaceReachesAButton) {
  hostinprocess::THostInProcess bound;
  QWidget form;
  auto* panel = new QWidget(&form);
  auto* button = new TXPBitBtn;
  // The button sits two levels below the form, so the update has to go deeper than the form's
  // direct children.
  button->setParent(panel);
  button->SetCaption("OK");
  QFont start("Liberation Sans");
  start.setPointSize(10);
  start.setBold(true);
  button->setFont(start);

  // A host that leaves fonts alone answers False: nothing changes.
  UpdateFontsThroughHost(&form);
  EXPECT_EQ(button->font().family(), "Liberation Sans");

  bound.Host.FontFaceForUpdate = "Quill Host Face";
  UpdateFontsThroughHost(&form);
  EXPECT_EQ(form.font().family(), "Quill Host Face");
  EXPECT_EQ(panel->font().family(), "Quill Host Face");
  EXPECT_EQ(button->font().family(), "Quill Host Face");  // owned controls too, however deep
  // Just the face comes from the host; size and weight stay the button's own.
  EXPECT_EQ(button->font().pointSize(), 10);
  EXPECT_TRUE(button->font().bold());

  button->resize(75, 25);
  // Saving an image does not create folders, so the folder is made first.
  QDir().mkpath(QUILL_BUILD_DIR "/gallery");
  EXPECT_TRUE(button->grab().save(QUILL_BUILD_DIR "/gallery/button_host_font.png"));
}

TEST(HostFonts, ADialogWithoutTheHostsTranslationLeavesInsertedFontsAlone) {
  hostinprocess::THostInProcess bound;
  bound.Host.FontFaceForUpdate = "Quill Host Face";
  auto dialog = TServerDialog::Create<TServerDialog>();
  auto* button = new TXPBitBtn;
  button->setFont(QFont("Liberation Sans"));
  button->setParent(dialog.get());
  // Delivers whatever the insertion posted, so a late font change would show in the check.
  QApplication::sendPostedEvents();
  EXPECT_EQ(button->font().family(), "Liberation Sans");  // the stand-in host has no translation data
}

}  // namespace
