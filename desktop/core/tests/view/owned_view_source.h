// A ViewSource together with everything it points into, for the view tests
// and the view benchmark: fill the lists, then bind() and build.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "desktop/core/src/view/build_view.h"

namespace orvanta::view::testing {

struct OwnedViewSource {
  UploadState draft;
  std::vector<UploadEntryInput> uploads;
  std::vector<DownloadEntryInput> downloads;
  std::vector<service::Delivery> upload_deliveries;
  std::vector<std::string> upload_titles;  // one per upload delivery
  std::vector<service::Delivery> incoming;
  std::vector<service::Authorization> authorizations;
  std::vector<service::StoredDcp> dcps;
  std::map<std::string, UploadDraftInput> forms;
  std::vector<TransferCardInput> cards;
  std::vector<text::UploadRowStatus> rows;
  std::vector<ReceptionInput> receptions;
  std::vector<ArchiveRow> archives;
  ViewSource source;

  // Points the source at the lists above; a delivery without title gets
  // "Title <id>".
  const ViewSource& bind() {
    for (std::size_t i = upload_titles.size(); i < upload_deliveries.size(); ++i) {
      upload_titles.push_back("Title " + upload_deliveries[i].id);
    }
    source.draft = &draft;
    source.uploads = uploads;
    source.downloads = downloads;
    source.upload_deliveries = upload_deliveries;
    source.upload_titles = upload_titles;
    source.incoming_deliveries = incoming;
    source.authorizations = authorizations;
    source.stored_dcps = dcps;
    source.upload_drafts = &forms;
    source.transfer_cards = cards;
    source.row_statuses = rows;
    source.reception_sources = receptions;
    source.archive_rows = archives;
    return source;
  }
};

}  // namespace orvanta::view::testing
