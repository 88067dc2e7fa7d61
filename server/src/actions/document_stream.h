#pragma once
#include <string>

#include "actions/lang.h"
#include "http/http_message.h"

namespace quillora {

class Database;
class ServiceServer;

// The editor's boot data written out as it is read, one JSON record per line, all from one
// read snapshot:
//   {"type":"outline","document":…,"chapters":[…]}
//   {"type":"chapter","chapterId":…,"paragraphs":[…],"paragraphDrafts":{…},"paragraphVersionCounts":{…}}  (one per chapter, in order)
//   {"type":"attachments","attachments":[…],"attachmentDrafts":{…}}
//   {"type":"end"}
// A failure once the reply has begun is its last record, {"type":"error","error":…,"errCode":…};
// a reply without "end" did not arrive whole. Throws ActionError (no such article) before
// anything is written, so that case is an ordinary error reply.
HttpResponse::Producer articleStream(Database& db, const std::string& docId, Lang lang);

// "documents.open": the streamed reply above.
void registerDocumentStreamAction(ServiceServer& server);

}  // namespace quillora
