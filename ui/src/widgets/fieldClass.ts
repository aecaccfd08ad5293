/** The class of the text, password, date and time fields of the settings and the calendar. */
export const FIELD_CLASS = "field";
