/*
 * Runs one supplier keyword search from the command line and prints what comes back. The arguments
 * are parsed first, then the class library and the platform are set up around the search itself.
 * The supplier answers in the background through messages to a window made for this one search,
 * and a message loop prints them until the end message quits it. With --link the schematic is
 * loaded before the search and saved after it, once the first result has been written into the
 * component. What comes from the library module has to be released while that module is still
 * loaded, which decides the nesting of the scopes.
 */
#include "supplier_search_command.h"

#include <iostream>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "classlib/thread.h"
#include "design/sch_server.h"
#include "design/supplier_search.h"
#include "host/cobbleton/stub_supplier.h"
#include "host/qhost/library_module.h"
#include "host/sch/sch_editor.h"
#include "host/sch/sch_file.h"
#include "host/stub/host.h"
#include "platform/platform.h"
#include "rtl/client.h"

namespace {

using classlib::HRESULT;
using classlib::IPtr;

constexpr int cRecordCount = 10;

// M points at a getter of the base interface, so one helper serves every string property with this
// signature. The getter's result code is not looked at: one that writes nothing gives an empty
// string.
std::string Text(design::ISupplierSourceRelationship* R, HRESULT (design::ISourceRelationship::*M)(std::string&)) {
  std::string s;
  (R->*M)(s);
  return s;
}

// "S-100: Acme R10K-0603, Resistor 10k 1% 0603, stock 1200, 1=0.1, 100=0.025 (EUR)"; parts that are not
// given are left out.
std::string ResultLine(design::ISupplierSourceRelationship* R) {
  std::string line = Text(R, &design::ISourceRelationship::GetState_SupplierPartNumber) + ":";
  // Trim removes the joining space when one of the two is missing; when both are, maker is empty
  // and the part is left out.
  std::string maker = classlib::Trim(Text(R, &design::ISourceRelationship::GetState_ManufacturerName) + " " +
                                     Text(R, &design::ISourceRelationship::GetState_ManufacturerPartNumber));
  std::string description;
  R->GetState_Description(description);
  // -1 means that no stock was given, so a stock of 0 is still printed.
  int32_t stock = -1;
  R->GetState_QuantityInStock(stock);
  std::vector<std::string> parts;
  if (!maker.empty()) parts.push_back(maker);
  if (!description.empty()) parts.push_back(description);
  if (stock >= 0) parts.push_back("stock " + std::to_string(stock));
  std::string pricing = design::GetPricingParameterValueForSourceRelationship(R);
  if (!pricing.empty()) parts.push_back(pricing);
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : " ") + parts[i];
  return line;
}

// Answers 2, the exit code for bad arguments, so that a caller can return the call directly.
int Usage(const std::string& Problem) {
  std::cerr << "qhost: " << Problem << "\n"
            << "usage: qhost supplier-search --url URL [--link S.qsch DESIGNATOR] KEYWORDS...\n";
  return 2;
}

// The caller must have initialized the class library and the platform, and catches what is thrown
// here. An empty LinkFile means that nothing is linked.
int Search(const std::string& URL, const std::string& Keywords, const std::string& LinkFile,
           const std::string& Designator) {
  host::THost h;
  h.UseConsoleDialogs(host::TDialogAnswer::Default, std::cerr);
  rtl::SetClient(h.ClientPtr().Get());
  schhost::AddSchematicEditor(h.Client());
  // The schematic first: a bad file or designator is found before anything is asked.
  schhost::TSchematic schematic;
  IPtr<design::sch::ISch_Component> component;
  if (!LinkFile.empty()) {
    schematic = schhost::LoadSchematic(LinkFile);
    component = schematic.Get<design::sch::ISch_Component>(Designator);
    if (!component) {
      std::cerr << "qhost: " << LinkFile << " has no component " << Designator << "\n";
      return 2;
    }
  }
  int result = 0;
  IPtr<design::ISupplierSourceRelationship> first;
  {
    std::unique_ptr<qhost::TLoadedModule> library = qhost::LoadLibraryModule();
    {
      IPtr<design::ISupplierManager> manager = design::SupplierManager();
      IPtr<design::ISupplier> supplier;
      if (manager) manager->GetSupplierByName(cobbleton::cStubSupplierName, supplier);
      auto settings = classlib::Supports<cobbleton::IStubSupplierSettings>(supplier);
      if (!settings) {
        std::cerr << "qhost: the library module has no supplier " << cobbleton::cStubSupplierName << "\n";
        return 2;
      }
      // The module's error text stays in its own copy of the class library: the reason is said here.
      if (classlib::Failed(settings->SetState_BaseURL(URL))) {
        std::cerr << "qhost: " << URL << " is not an http or https address\n";
        return 2;
      }
      int count = 0;
      // The callback changes count, first and result by reference, so the window must be
      // deallocated before any of them goes. A payload without the expected interface is passed
      // over.
      uintptr_t window = classlib::AllocateHWnd([&](classlib::TMsg& M) -> intptr_t {
        switch (M.message) {
          case design::CM_SUPPLIER_SEARCHRESULT:
            if (auto r = classlib::Supports<design::ISupplierSourceRelationship>(M.Payload)) {
              // Later results are printed but not kept: after S-100 and S-200, first is still
              // S-100, and that is the one --link writes.
              if (!first) first = r;
              std::cout << "Result " << ++count << ": " << ResultLine(r.Get()) << "\n";
            }
            break;
          case design::CM_SUPPLIER_SEARCHSTATISTICS:
            if (auto s = classlib::Supports<design::ISearchStatistics>(M.Payload)) {
              int32_t records = 0, found = 0;
              std::string name;
              s->RecordCount(records);
              s->SearchResultCount(found);
              s->SupplierName(name);
              std::cout << "Statistics: " << records << " records, " << found << " results (" << name << ")\n";
            }
            break;
          case design::CM_SUPPLIER_SEARCHERROR:
            if (auto e = classlib::Supports<design::ISearchError>(M.Payload)) {
              std::string message, name;
              e->ErrorMessage(message);
              e->SupplierName(name);
              std::cout << "Error (" << name << "): " << message << "\n";
              // An error does not end the loop, since more messages may follow up to the end
              // message. It sets the exit code and keeps the link step below from running.
              result = 1;
            }
            break;
          case design::CM_SUPPLIER_ENDSEARCHBYKEYWORD: classlib::PostQuitMessage(0); break;
        }
        return 0;
      });
      supplier->BackgroundSearchByKeyword(Keywords, cRecordCount, 0, "", window);
      classlib::TMsg m;
      while (classlib::GetMessage(m)) classlib::DispatchMessage(m);
      // This stands before the deallocation because the callback can take messages only while its
      // window exists.
      classlib::DispatchWindowMessages();
      classlib::DeallocateHWnd(window);
      std::cout.flush();
    }
    if (component && result == 0) {
      if (!first) {
        std::cerr << "qhost: no result to link\n";
        result = 1;
      } else {
        // The import preferences are the library module's: it stays loaded while the link is written.
        int32_t slot = design::AddSourceRelationshipToSchComponent(first.Get(), component.Get(), true);
        // Slots count from 0 and a negative one means failure; the message counts from 1, so slot
        // 0 is printed as link 1.
        if (slot < 0) {
          std::cerr << "qhost: the first result cannot be linked\n";
          result = 1;
        } else {
          // Saved only after the link was made, so a failed link leaves the file as it was.
          schhost::SaveSchematic(schematic, LinkFile);
          std::cout << "Linked " << Text(first.Get(), &design::ISourceRelationship::GetState_SupplierPartNumber)
                    << " to " << Designator << " as link " << slot + 1 << "\n";
        }
      }
    }
    first = nullptr;  // the module's object, gone before the module
  }
  rtl::SetClient(nullptr);
  return result;
}

}  // namespace

// Options and keywords may be mixed: "resistor --link a.qsch R1 10k" searches for "resistor 10k".
// A repeated option replaces the earlier value.
int RunSupplierSearchCommand(const std::vector<std::string>& args) {
  std::string url, linkFile, designator, keywords;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--url") {
      if (i + 1 == args.size()) return Usage("--url takes an address");
      url = args[++i];
    } else if (args[i] == "--link") {
      // Two values must follow: with only "--link a.qsch", i is 0 and the size 2, so 0 + 2 >= 2
      // ends in the usage text.
      if (i + 2 >= args.size()) return Usage("--link takes a schematic file and a designator");
      linkFile = args[++i];
      designator = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage("unknown option " + args[i]);
    } else {
      keywords += (keywords.empty() ? "" : " ") + args[i];
    }
  }
  if (url.empty()) return Usage("supplier-search needs --url");
  if (classlib::Trim(keywords).empty()) return Usage("supplier-search needs keywords");
  classlib::Initialize();
  platform::Initialize();
  // Stays 2 when Search throws, because the assignment is then never reached.
  int result = 2;
  try {
    result = Search(url, keywords, linkFile, designator);
  } catch (...) {
    std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << "\n";
    // An exception skips the line at the end of Search that does this. Both Finalize calls below
    // run in either case, in the reverse order of the initialization.
    rtl::SetClient(nullptr);
  }
  platform::Finalize();
  classlib::Finalize();
  return result;
}
