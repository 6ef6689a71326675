// The platform behind the host program: the context's registered commands answer the host's
// command line, and the document manager keeps the document of --doc. The host's own commands
// stand for what a person does with the mouse: "insertPart KEY [x,y,z [X-axis Y-axis]]" places
// a part of the platform's parts library in the document, turned as asked, "grip OBJECT INDEX dx,dy,dz" drags a grip of an
// object, "move OBJECT dx,dy,dz" moves it, "property OBJECT NAME VALUE" sets a property in the
// host's property list, and "notification TEXT" clicks a line of the notification list
// (OBJECT: a number, last, last-N); "editParameter ID" edits a platform parameter as its parameter list does.
// Each command that may change the document is a step of the host's undo: "undo" puts the
// document back as it was before the last one.
#pragma once

#include <map>
#include <optional>

#include "tmtyp/invariants.h"
#include "trmhost/host.h"

class ITmDocument;

namespace trm::host {

class PlatformSession final : public ICommandDispatcher, public IDocumentSession {
public:
    PlatformSession() = default;
    ~PlatformSession() override;
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;

    // Plugs both parts into the host.
    void Attach(Host& host);

    std::optional<HRESULT> Run(const std::u16string& name, const std::vector<std::u16string>& args) override;
    std::vector<std::pair<std::string, CommandHelp>> Commands() const override;
    bool Runs(const std::u16string& name) const override;
    std::string RefusedBeforePlay(const std::u16string& name) const override;
    std::string Refusal() const override;
    bool Open(const std::string& path, std::string& error) override;
    std::vector<std::string> Notices() const override;
    std::vector<std::string> RepairsSaved() const override;
    bool Save(std::string& error) override;
    void Close() override;
    void WatchInvariants() override;
    std::vector<std::string> NewBreaks() override;

private:
    // The document's bytes before each command that may change it, by the count of commands
    // begun: the undo of a command is judged against the bytes from before it.
    void KeepBytesBeforeCommand(ITmDocument* document);
    void JudgeUndo(ITmDocument* document, INT undone);

    ITmDocument* m_document = nullptr;  // one reference held
    std::u16string m_path;              // Windows form
    bool m_new = false;                 // made for a file that was not there, and not saved yet
    bool m_watching = false;            // invariants checked after every command
    std::vector<TmBrokenInvariant> m_broken;  // what the document broke after the last command
    // What it broke as it was opened: an undo that gives that state back breaks nothing anew.
    std::vector<TmBrokenInvariant> m_openedBroken;
    std::vector<std::string> m_brokenAtOpen;  // said among the notices
    std::map<INT, std::string> m_bytesBefore;
    std::optional<TmBrokenInvariant> m_undoBroken;  // what the last undo did not give back
};

}  // namespace trm::host
