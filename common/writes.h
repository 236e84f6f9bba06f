// What the service accepted during one host call. The API client notes every
// request that can change something on the service (any method but GET and
// HEAD) with whether the service accepted it (a 2xx answer); the host
// framework opens a WriteScope around an update and reads it when the update
// fails: once the last write the update sent was accepted, what the update
// sent is on the service, whatever failed after it (a closing read, say),
// and the state records it as applied, so that the next apply sends nothing
// twice.
//
//   WriteJournal journal;
//   {
//     WriteScope scope(journal);   // around the call
//     ... NoteWrite(true) ...      // from the API client, on this thread
//   }
//   if (journal.LastAccepted()) ...
//
// Requests run on the thread of the call that sends them, as the stop token
// does; outside any scope NoteWrite does nothing.
#pragma once

namespace tarvenix {

class WriteJournal {
 public:
  void Note(bool accepted) {
    ++writes_;
    lastAccepted_ = accepted;
  }
  // How many writes were sent.
  int Writes() const { return writes_; }
  // True when at least one write was sent and the last one was accepted.
  bool LastAccepted() const { return writes_ > 0 && lastAccepted_; }

 private:
  int writes_ = 0;
  bool lastAccepted_ = false;
};

namespace writes_detail {
inline thread_local WriteJournal* current = nullptr;
}  // namespace writes_detail

// Makes `journal` this thread's journal until the scope ends, then restores
// the previous one.
class WriteScope {
 public:
  explicit WriteScope(WriteJournal& journal) : previous_(writes_detail::current) {
    writes_detail::current = &journal;
  }
  ~WriteScope() { writes_detail::current = previous_; }
  WriteScope(WriteScope const&) = delete;
  WriteScope& operator=(WriteScope const&) = delete;

 private:
  WriteJournal* previous_;
};

// Notes a write in this thread's journal, if there is one.
inline void NoteWrite(bool accepted) {
  if (writes_detail::current != nullptr) writes_detail::current->Note(accepted);
}

}  // namespace tarvenix
