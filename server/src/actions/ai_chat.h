#pragma once
#include <functional>

namespace quillora {

class ActionRegistry;
class ServiceServer;

// The review assistant's actions: conversations, turns, and the chat stream with its cancel.
void registerConversationActions(ActionRegistry&);
void registerTurnActions(ActionRegistry&);
// Registers "ai.cancel" and the streamed "ai.chat", which share the table of running chats.
// Returns what stops every running chat (for shutting down).
std::function<void()> registerAiActions(ActionRegistry&, ServiceServer&);

}  // namespace quillora
