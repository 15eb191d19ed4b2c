#pragma once

#include <chrono>
#include <string>

#include "core/app_handle.h"
#include "core/expected.h"
#include "supervisor/search_inputs.h"
#include "supervisor/server_state.h"

namespace vt {

/// How long the server has, from its spawn, to answer the probe.
inline constexpr std::chrono::milliseconds kServerAnswerLimit{25000};

/// Finds Node and the server folder, spawns the server into `app.server()` and
/// waits for it; the server's URL, or the one message for the user.
Expected<std::string> start_server(const AppHandle& app);

/// start_server with the search inputs and the answer limit given explicitly.
Expected<std::string> start_server(const AppHandle& app, const SearchInputs& inputs,
                                   std::chrono::milliseconds answer_limit = kServerAnswerLimit);

/// Polls the child in `server` and probes runtime.json's url in `data_dir` every
/// 250 ms until it answers, the child ends, or `answer_limit` has passed since `start`.
Expected<std::string> wait_for_server(Server& server, const std::string& data_dir,
                                      std::chrono::steady_clock::time_point start,
                                      std::chrono::milliseconds answer_limit = kServerAnswerLimit);

}  // namespace vt
