#pragma once
// Small native classes that the script tests register and call.

#include <string>

#include "classlib/component.h"
#include "classlib/interfaces.h"

namespace scripttest {

class IGreeter : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{5B1C3A10-7E2D-4F11-9A0B-1C2D3E4F5A60}")
  virtual std::string Greet() = 0;
  virtual std::string Mood() = 0;

 protected:
  ~IGreeter() = default;
};

// Registers IGreeter for scripts (once): its methods Greet and Mood, and the property Feeling read by Mood.
void RegisterGreeter();

// A component with published properties, a child, and an interface.
class TWidget : public classlib::TComponent, public IGreeter {
  QL_DECLARE_CLASS(TWidget)
 public:
  explicit TWidget(classlib::TComponent* owner = nullptr) : classlib::TComponent(owner) {}
  classlib::HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override;
  int32_t AddRef() override { return -1; }
  int32_t Release() override { return -1; }
  std::string Greet() override { return "hello"; }
  std::string Mood() override { return "calm"; }

  bool Enabled = false;
  int32_t Count = 0;
  std::string Caption;
  int32_t Limit = 5;
  int32_t Cells[3][4] = {};
  int32_t Cell(int32_t col, int32_t row) const { return Cells[col][row]; }
  void SetCell(int32_t col, int32_t row, int32_t v) { Cells[col][row] = v; }
};

class TSubWidget : public TWidget {
  QL_DECLARE_CLASS(TSubWidget)
 public:
  using TWidget::TWidget;
};

class TLeafWidget : public TSubWidget {
  QL_DECLARE_CLASS(TLeafWidget)
 public:
  using TSubWidget::TSubWidget;
};

}  // namespace scripttest
