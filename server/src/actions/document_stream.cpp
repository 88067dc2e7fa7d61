#include "actions/document_stream.h"

#include <iostream>
#include <memory>

#include "http/json_writer.h"
#include "http/service_server.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/workspace_queries.h"

namespace quillora {

namespace {

json failureRecord(const Text& message, const char* code, Lang lang) {
  return {{"type", "error"}, {"error", message.in(lang)}, {"errCode", code}};
}

json storageFailure(const DbError& e, Lang lang) {
  if (classifyStorageError(e.code) == StorageFault::Corrupt)
    return failureRecord({"数据文件已损坏，文章没有完整打开。请从备份恢复数据文件夹",
                          "The data file is damaged, so the article did not open in full. Restore the data folder from a backup"},
                         "STORAGE_CORRUPT", lang);
  return failureRecord({"读取文章时数据文件出错，文章没有完整打开。请重新打开；仍失败时请检查数据文件夹",
                        "Reading the data file failed part-way, so the article did not open in full. Open it again; if it "
                        "fails again, check the data folder"},
                       "STORAGE_ERROR", lang);
}

}  // namespace

HttpResponse::Producer articleStream(Database& db, const std::string& docId, Lang lang) {
  // The snapshot starts with the first read, so the article's check and every piece after it
  // see the same data, however long the client takes to read.
  auto snapshot = std::make_shared<Database::Snapshot>(db);
  json document = requireArticle(snapshot->conn(), docId);
  json chapters = listChapters(snapshot->conn(), docId);

  return [snapshot, docId, lang, document = std::move(document), chapters = std::move(chapters)](ChunkWriter& out) mutable {
    std::string line;
    auto send = [&](const json& record) {
      line.clear();
      appendJson(line, record);
      line += '\n';
      return out.write(line);
    };
    try {
      Connection& c = snapshot->conn();
      if (!send({{"type", "outline"}, {"document", std::move(document)}, {"chapters", chapters}})) return false;
      for (const auto& chapter : chapters) {
        const std::string& chapterId = chapter["id"].get_ref<const std::string&>();
        json paragraphs = listParagraphs(c, chapterId);
        CurrentVersions versions = currentParagraphVersionsOfChapter(c, chapterId);
        json drafts = json::object(), counts = json::object();
        addCurrentDrafts(paragraphs, versions, drafts, counts);
        if (!send({{"type", "chapter"},
                   {"chapterId", chapterId},
                   {"paragraphs", std::move(paragraphs)},
                   {"paragraphDrafts", std::move(drafts)},
                   {"paragraphVersionCounts", std::move(counts)}}))
          return false;
      }
      json attachments = listAttachments(c, docId);
      json attachmentDrafts = attachmentDraftsByType(c, docId, attachments, kFirstPageVersions);
      if (!send({{"type", "attachments"}, {"attachments", std::move(attachments)}, {"attachmentDrafts", std::move(attachmentDrafts)}}))
        return false;
      snapshot.reset();
      return send({{"type", "end"}});
    } catch (const DbError& e) {
      std::cerr << "[quillora-server] documents.open " << docId << ": storage error: " << e.what() << "\n";
      send(storageFailure(e, lang));
    } catch (const std::exception& e) {
      std::cerr << "[quillora-server] documents.open " << docId << ": internal error: " << e.what() << "\n";
      send(failureRecord({"服务内部错误，文章没有完整打开，请重新打开", "Internal service error; the article did not open in full. Open it again"},
                         "INTERNAL", lang));
    }
    // The reply ends properly after its error record, so the client reads the record rather
    // than a dropped connection.
    snapshot.reset();
    return true;
  };
}

void registerDocumentStreamAction(ServiceServer& server) {
  server.addRawAction("documents.open", [](const HttpRequest&, HttpResponse& res, ActionContext& ctx, const json& body) {
    Params p(body);
    std::string docId = p.id("docId");
    auto producer = articleStream(ctx.db, docId, ctx.lang);
    // No "Cache-Control: no-store", as on the other actions' replies: a browser never reuses
    // a POST reply, and Chromium reports a no-store reply read through a stream reader as
    // aborted (net::ERR_ABORTED) now and then, after the page has read it to its end.
    res.headers.set("X-Content-Type-Options", "nosniff");
    res.setStream("application/x-ndjson; charset=utf-8", std::move(producer));
  });
}

}  // namespace quillora
