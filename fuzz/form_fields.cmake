hs_fuzz(form_fields form_fields.cpp DEPS hs_parsing)
