#pragma once

namespace quillora {

class ActionRegistry;
class ServiceServer;

// The review assistant's actions: conversations, turns, and the chat stream with its cancel.
void registerConversationActions(ActionRegistry&);
void registerTurnActions(ActionRegistry&);
// Registers "ai.cancel" and the streamed "ai.chat", which share the table of running chats.
void registerAiActions(ActionRegistry&, ServiceServer&);

}  // namespace quillora
