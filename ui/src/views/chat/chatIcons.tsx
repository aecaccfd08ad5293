// Line icons of the chat view that the shell's and the other views' sets lack.
import { icon } from "../../shell/icons";

export const PencilIcon = icon(<path d="M4 20h4L19 9l-4-4L4 16v4ZM13.5 6.5l4 4" />);
export const MoreIcon = icon(<path d="M5 12h.01M12 12h.01M19 12h.01" />);
export const CloudUploadIcon = icon(
  <>
    <path d="M7 18a5 5 0 0 1-.9-9.9A6 6 0 0 1 17.7 9 4.5 4.5 0 0 1 17 18" />
    <path d="M12 12v8M9 15l3-3 3 3" />
  </>,
);
export const PaperclipIcon = icon(
  <path d="m20 11.5-8.1 8.1a5 5 0 0 1-7.1-7.1L13 4.3a3.3 3.3 0 0 1 4.7 4.7l-8.2 8.2a1.7 1.7 0 0 1-2.4-2.4l7.6-7.6" />,
);
export const TickIcon = icon(<path d="m5 12 5 5 9-10" />);
export const StopIcon = icon(<rect x="6" y="6" width="12" height="12" rx="2" fill="currentColor" />);
export const DocumentIcon = icon(
  <>
    <path d="M14 3H6v18h12V7Z" />
    <path d="M14 3v4h4M9 13h6M9 17h6" />
  </>,
);
