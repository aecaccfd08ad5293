import type { ReactNode } from "react";
import { upperTr } from "../text/turkish";

/** Text content in capitals by Turkish rules; other content as it is. */
export const upperContent = (content: ReactNode): ReactNode =>
  typeof content === "string" ? upperTr(content) : content;
