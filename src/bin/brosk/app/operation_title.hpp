// The title, glyph and accent colours of an operation, shown by the screen header and used by the
// progress bar.
#pragma once

#include "bin/brosk/app/app.hpp"

namespace brosk {

// The title of a request, in the interface language and the theme in force: encrypting, archiving, the
// Add form, decrypting (when some archive of an unpack request is a .klna file) or extracting.
OperationTitle operation_title(const JobRequest& request);

// The Home screen's title: the product name with the zipped-folder glyph, blue and amber.
OperationTitle home_title();
// The Add form's title before its Create.
OperationTitle add_form_title();

}  // namespace brosk
