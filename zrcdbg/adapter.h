// The Debug Adapter Protocol over one debugging session: requests in, responses and
// events out through a sink, each a JSON body for the framing. A request that is
// malformed, unknown or out of order is answered with success false and a message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "zrcdbg/debug_session.h"

class Adapter {
 public:
  using Sink = std::function<void(const std::string& body)>;
  explicit Adapter(Sink sink) : sink_(std::move(sink)) {}

  // One message's body as it came.
  void Handle(std::string_view body);
  // Runs the program on for a slice when it is running: a stop, the end or its output
  // become events.
  void RunSlice(uint64_t budget);
  bool Running() const { return session_.Running(); }
  // After disconnect, or at the end of the input: nothing more to do.
  bool Done() const { return done_; }

 private:
  Sink sink_;
  DebugSession session_;
  int seq_ = 1;
  bool initialized_ = false, configured_ = false, stopOnEntry_ = false, done_ = false;
  bool exitedSent_ = false;
  int pendingExit_ = 0;

  void Send(const std::string& body);
  void Event(const std::string& name, const std::string& bodyJson);
  void SendOutput();
  void Start();
  void Stopped(const SliceEnd& end);
  void Exited(int code);
};
