#pragma once
// An option storage of the module's own, for a project that the host does not keep: held in memory, or in
// an INI-style file when asked for one.

#include <memory>
#include <string>

#include "classlib/interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace toolchain {

class TIniData;

class TOptionStorageDummy : public classlib::TInterfacedObject, public rtl::IOptionsStorage {
  QL_DECLARE_CLASS(TOptionStorageDummy)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOptionsStorage)
 public:
  // File-backed: the file is read now (when it exists) and written after every change. Otherwise the name
  // is only a name and nothing touches the disk.
  TOptionStorageDummy(bool fileBacked, const std::string& fileName);
  ~TOptionStorageDummy() override;

  virtual std::string MapSectionName(const std::string& section) { return section; }

  classlib::HRESULT AddExternalParameter(const std::string& ASection, const std::string& AName,
                                         const std::string& AValue) override;
  classlib::HRESULT ClearExternalParameters(const std::string& ASection) override;
  classlib::HRESULT GetExternalParameterValue(const std::string& ASection, const std::string& AName,
                                              const std::string& DefaultValue, std::string& Result) override;
  classlib::HRESULT DeleteExternalParameter(const std::string& ASection, const std::string& AName) override;
  classlib::HRESULT GetSectionText(const std::string& ASection, std::string& Result) override;
  classlib::HRESULT SectionExists(const std::string& ASection, bool& Result) override;
  classlib::HRESULT GetFileName(std::string& Result) override;
  classlib::HRESULT BeginUpdate() override;
  classlib::HRESULT EndUpdate() override;
  classlib::HRESULT ModifyExternalParameter(const std::string& ASection, const std::string& AName,
                                            const std::string& ANewValue) override;

 private:
  template <class F>
  classlib::HRESULT Guarded(F&& f);

  std::unique_ptr<TIniData> FIni;
};

// The in-memory storage of a stand-alone project.
classlib::IPtr<TOptionStorageDummy> NewMemoryOptionStorage();

}  // namespace toolchain
