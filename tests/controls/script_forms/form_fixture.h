#pragma once
// A script form for tests: the script (and its form file) compiled from a folder of the test's own, the form's
// window and controls by name, and the log the script's routines keep (a TakeLog function of the script).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/classlib/classlib_bindings.h"
#include "controls/script_forms/script_forms.h"
#include "script/script_unit.h"
#include "script/scripter.h"

class ScriptFormTest : public ::testing::Test {
 public:
  void SetUp() override {
    static const bool classes = (bindings::RegisterClasslibBindings(), true);
    (void)classes;
    controls::RegisterScriptForms();
    char folder[] = "/tmp/quill_script_form_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    FFolder = folder;
  }
  void TearDown() override {
    S.reset();
    controls::UnregisterScriptForms();
    std::filesystem::remove_all(FFolder);
  }
  // Compiles the script of the test's folder (a new scripter each time) and takes its form's window.
  void Compile(const std::string& scriptName) {
    S = std::make_unique<script::TDCScripter>();
    S->SetScriptFile((FFolder / scriptName).string());
    ASSERT_NO_THROW(S->Compile());
    ASSERT_NE(S->Module(), nullptr);
    Form = controls::WidgetOf(S->Module());
    ASSERT_NE(Form, nullptr);
  }
  // A control's widget by its name; the form's own under the form's name.
  QWidget* W(const std::string& name) {
    if (name == S->Module()->Name()) return Form;
    return controls::WidgetOf(S->Module()->FindComponent(name));
  }
  std::vector<std::string> TakeLog() {
    script::Variant r;
    S->CallFunction("TakeLog", r);
    std::vector<std::string> lines;
    std::istringstream in(r.AsString());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  void Call(const std::string& routine) {
    script::Variant r;
    S->CallFunction(routine, r);
  }
  std::filesystem::path FFolder;
  std::unique_ptr<script::TDCScripter> S;
  QWidget* Form = nullptr;
};
