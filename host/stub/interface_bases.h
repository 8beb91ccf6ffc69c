/*
 * Expands the interfaces' method lists into classes that can be derived from without writing out
 * every method. Each list hands its methods one by one to the macro below, which supplies the
 * body. A call on a host object therefore lands in the derived class's override where there is
 * one, and otherwise in the failing body here.
 */
#pragma once
// Bases of the stand-in host's objects: every method of the interface (and of its parents) answers
// E_NOTIMPL, so that a host class overrides only what it serves.

#include "rtl/host_interfaces.h"
#include "rtl/workspace_interfaces.h"

// Params brings its own parentheses: (Foo, (int A)) becomes HRESULT Foo (int A) override with a
// body that returns E_NOTIMPL. The override makes a list entry that matches no virtual method of
// the interface a compile error. Out parameters are left untouched, so a caller must check the
// result before reading them.
#define QH_NOT_IMPLEMENTED(Name, Params) \
  ::classlib::HRESULT Name Params override { return ::classlib::E_NOTIMPL; }

namespace host {

using namespace rtl;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class TClientBase : public IClient {
 public:
  QL_IClient_METHODS(QH_NOT_IMPLEMENTED)
};
class TProcessLauncherBase : public IProcessLauncher {
 public:
  QL_IProcessLauncher_METHODS(QH_NOT_IMPLEMENTED)
};
class TGUIManagerBase : public IGUIManager {
 public:
  QL_IGUIManager_METHODS(QH_NOT_IMPLEMENTED)
};
class TServerModuleBase : public IServerModule {
 public:
  QL_IServerModule_METHODS(QH_NOT_IMPLEMENTED)
};
class TServerDocumentBase : public IServerDocument {
 public:
  QL_IServerDocument_METHODS(QH_NOT_IMPLEMENTED)
};
class TServerWindowKindBase : public IServerWindowKind {
 public:
  QL_IServerWindowKind_METHODS(QH_NOT_IMPLEMENTED)
};
class TServerRecordBase : public IServerRecord {
 public:
  QL_IServerRecord_METHODS(QH_NOT_IMPLEMENTED)
};
class TCommandLauncherBase : public ICommandLauncher {
 public:
  QL_ICommandLauncher_METHODS(QH_NOT_IMPLEMENTED)
};
class TOptionsManagerBase : public IOptionsManager {
 public:
  QL_IOptionsManager_METHODS(QH_NOT_IMPLEMENTED)
};
class TOptionsReaderBase : public IOptionsReader {
 public:
  QL_IOptionsReader_METHODS(QH_NOT_IMPLEMENTED)
};
class TOptionsWriterBase : public IOptionsWriter {
 public:
  QL_IOptionsWriter_METHODS(QH_NOT_IMPLEMENTED)
};
class TWorkspaceBase : public IWorkspace {
 public:
  // A list covers its own interface's methods only, so the parent's list is expanded beside it.
  QL_IDMObject_METHODS(QH_NOT_IMPLEMENTED)
  QL_IWorkspace_METHODS(QH_NOT_IMPLEMENTED)
};
// Three levels of interface need three lists. This class does not derive from TProjectBase, so an
// override made in a class based on that one does not reach embedded projects.
class TEmbeddedProjectBase : public IEmbeddedProject {
 public:
  QL_IDMObject_METHODS(QH_NOT_IMPLEMENTED)
  QL_IProject_METHODS(QH_NOT_IMPLEMENTED)
  QL_IEmbeddedProject_METHODS(QH_NOT_IMPLEMENTED)
};
class TProjectBase : public IProject {
 public:
  QL_IDMObject_METHODS(QH_NOT_IMPLEMENTED)
  QL_IProject_METHODS(QH_NOT_IMPLEMENTED)
};
class TDocumentBase : public IDocument {
 public:
  QL_IDMObject_METHODS(QH_NOT_IMPLEMENTED)
  QL_IDocument_METHODS(QH_NOT_IMPLEMENTED)
};
class TOptionsStorageBase : public IOptionsStorage {
 public:
  QL_IOptionsStorage_METHODS(QH_NOT_IMPLEMENTED)
};
class TMessagesManagerBase : public IMessagesManager {
 public:
  QL_IMessagesManager_METHODS(QH_NOT_IMPLEMENTED)
};
class TWSMServerInterfaceBase : public IWSM_ServerInterface {
 public:
  QL_IWSM_ServerInterface_METHODS(QH_NOT_IMPLEMENTED)
};
class TReleaseManagerBase : public IReleaseManager {
 public:
  QL_IReleaseManager_METHODS(QH_NOT_IMPLEMENTED)
};

#pragma GCC diagnostic pop

}  // namespace host
