/** What a view shows until it is built: its name, quietly. */
export function ViewPlaceholder({ name }: { name: string }) {
  return (
    <section className="view-placeholder" aria-label={name}>
      <p>{name}</p>
    </section>
  );
}
